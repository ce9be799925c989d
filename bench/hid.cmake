# The instrument link: reader pace against the protocol's 100 ms cycle, and read latency of the
# device access library against the simulated instrument's answer delay.
vorlix_add_bench(hid_bench SOURCES hid_bench.cpp LIBS vorlix_device)

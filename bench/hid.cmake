# The instrument link: reader pace against the protocol's 100 ms cycle, and read latency of the
# device access library against the simulated instrument's answer delay.
vorlix_add_bench(hid_bench SOURCES hid_bench.cpp LIBS vorlix_device)

# The already-stored check of instrument results in a database of 1,000,000 records, against the
# same look-up in raw SQLCipher.
vorlix_add_bench(dedupe_bench SOURCES dedupe_bench.cpp LIBS PkgConfig::SQLCIPHER)

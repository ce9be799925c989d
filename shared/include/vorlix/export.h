// Symbol visibility for the deliverables' entry points.
//
// Every deliverable is built with hidden visibility; only the plain entry points that other
// deliverables bind by name at run time carry VORLIX_EXPORT.
#pragma once

#define VORLIX_EXPORT extern "C" __attribute__((visibility("default")))
#define VORLIX_VISIBLE __attribute__((visibility("default")))

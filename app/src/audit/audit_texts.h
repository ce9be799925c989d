// Every text that the audit-trail commands and windows show, in one place (translation context
// "Vorlix", as texts.h).
#pragma once

#include "texts.h"

namespace texts {

// Commands.
inline constexpr char kHistory[] = VORLIX_TEXT("History");
inline constexpr char kDeletedRecords[] = VORLIX_TEXT("Deleted records");
inline constexpr char kExportAuditTrail[] = VORLIX_TEXT("Export audit trail");
inline constexpr char kVerifyAuditTrail[] = VORLIX_TEXT("Verify audit trail");

// Windows.
inline constexpr char kHistoryTitle[] = VORLIX_TEXT("History of record %1");
// Split on '|', so a translation must keep these eight titles. HistoryDialog fills eight cells,
// and the export inserts one more column at index 5.
inline constexpr char kHistoryColumns[] =
    VORLIX_TEXT("Row|Time (UTC)|User|Change|Source|Field|Old text|New text");
// Eleven titles, matching the eleven cells of DeletedRecordsDialog. The first one, "Record", is
// also the export's record-ID column heading.
inline constexpr char kDeletedColumns[] =
    VORLIX_TEXT("Record|Deleted (UTC)|User|Sample index|Item|Testing record|Unit|Testing time|"
    "Sample source|Sample type|Model");
inline constexpr char kRestore[] = VORLIX_TEXT("Restore");
inline constexpr char kClose[] = VORLIX_TEXT("Close");
inline constexpr char kDateRangeTitle[] = VORLIX_TEXT("Export audit trail");
inline constexpr char kDateFrom[] = VORLIX_TEXT("From (UTC day)");
inline constexpr char kDateTo[] = VORLIX_TEXT("To (UTC day)");
inline constexpr char kAuditSheet[] = VORLIX_TEXT("Audit trail");
// %1 and %2 are the first and last day as yyyyMMdd.
inline constexpr char kAuditFileName[] = VORLIX_TEXT("AuditTrail %1-%2.xls");

// Messages.
inline constexpr char kChooseHistory[] = VORLIX_TEXT("Please select the record whose history to show.");
inline constexpr char kNoHistory[] = VORLIX_TEXT("Record %1 has no audit rows.");
inline constexpr char kNoDeleted[] = VORLIX_TEXT("No deleted record can be restored.");
inline constexpr char kChooseRestore[] = VORLIX_TEXT("Please select the deleted record to restore.");
inline constexpr char kRestored[] = VORLIX_TEXT("Record %1 was restored.");
// Shown whenever RestoreRecord returns anything other than the requested ID, including when the
// entry is missing.
inline constexpr char kRestoreFailed[] =
    VORLIX_TEXT("Record %1 could not be restored: it is stored already or the database refused it.");
// Shown by CheckTrail when any of the five trail entries is unbound.
inline constexpr char kTrailMissing[] =
    VORLIX_TEXT("The record store (libRecstore.so) has no audit trail entries.\nNothing was done.");
// Only a first day after the last day is refused; equal days pass.
inline constexpr char kDateOrder[] = VORLIX_TEXT("The first day must not be after the last day.");
inline constexpr char kAuditExportNothing[] =
    VORLIX_TEXT("The audit trail has no row from %1 to %2. No file was written.");
// %1 is the number of audit rows written, not counting the heading; %2 is the path.
inline constexpr char kAuditExportDone[] = VORLIX_TEXT("%1 audit rows were written to\n%2");
inline constexpr char kAuditExportFailed[] = VORLIX_TEXT("The audit trail could not be written to\n%1");
// %1 is the number of rows the verification reports.
inline constexpr char kTrailIntact[] =
    VORLIX_TEXT("The audit trail is intact: %1 rows checked, every record agrees with them.");
inline constexpr char kTrailBroken[] =
    VORLIX_TEXT("The audit trail is broken at row %1: that row was altered, removed or moved.");
// %1 is the record ID and %2 the first row where it no longer agrees. Used only when that row is
// not 0.
inline constexpr char kTrailRecordDiffers[] =
    VORLIX_TEXT("Record %1 was changed outside the audit trail (first seen at row %2).");
// The variant used when the verdict's row is 0.
inline constexpr char kTrailRecordUnknown[] =
    VORLIX_TEXT("Record %1 was stored outside the audit trail: no row records it.");
// Used for every verdict status other than the three named ones.
inline constexpr char kTrailUnreadable[] = VORLIX_TEXT("The audit trail could not be read.");

}  // namespace texts

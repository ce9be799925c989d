// The built-in defined name Print_Titles: the rows a sheet repeats at the top of every printed
// page.
//
// A sheet's Print_Titles is a NAME record among the globals, local to the sheet, whose formula is
// a 3-D reference to whole rows of it. The reference goes through the workbook's EXTERNSHEET
// table to its own SUPBOOK; setting a name adds those records when the workbook lacks them and
// leaves every other name and reference as it is.
#pragma once

#include "book_data.h"

namespace xls {

class PrintTitles {
 public:
  explicit PrintTitles(BookData* book) : book_(book) {}

  // The rows of sheet `sheet` (its index) repeated on each page; false when it has none.
  bool Rows(int sheet, int* first, int* last) const;

  // Makes rows first..last the sheet's repeated rows. False (nothing changed) when the workbook's
  // reference table is in a form this cannot extend (an EXTERNSHEET carried on in CONTINUE).
  bool SetRows(int sheet, int first, int last);

 private:
  // The NAME item of the sheet's Print_Titles, or null.
  Item* FindName(int sheet) const;
  // The EXTERNSHEET entry that refers to the sheet within the workbook, made when missing; -1
  // when the table cannot be extended.
  int InternalRef(int sheet);
  // Index in globals after the last item that is a BOUNDSHEET or one of `types`.
  size_t After(std::initializer_list<uint16_t> types) const;

  BookData* book_;
};

}  // namespace xls

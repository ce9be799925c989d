"""Independent baselines for the spreadsheet benchmarks (run with /usr/bin/python3).

  sheetwork_baseline.py write RECORDS.tsv OUT.xls
      Writes the export layout with python3-xlwt: the heading row, then per record the number
      and seven centred text cells. Prints the seconds spent in xlwt (building and saving).
  sheetwork_baseline.py read IN.xls [ROWS.tsv]
      Reads columns B-H of every row after the first with python3-xlrd, as ImportData does.
      Prints the seconds spent in xlrd (opening and reading) and the number of rows; with ROWS.tsv
      also writes the rows there as text, after the timing, for the import baseline to store.
"""
import sys
import time


def write(tsv, out):
    import xlwt
    rows = [line.rstrip("\n").split("\t") for line in open(tsv, encoding="utf-8")]
    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    centred = xlwt.easyxf("align: horiz center")
    heading = ["No.", "Sample index", "Item", "Testing record", "Unit", "Testing time",
               "Sample source", "Sample type"]
    for c, text in enumerate(heading):
        sheet.write(0, c, text)
    for k, fields in enumerate(rows):
        row = k + 1
        sheet.write(row, 0, k + 1)
        for c, text in enumerate(fields, start=1):
            sheet.write(row, c, text, centred)
    book.save(out)
    print("%.6f" % (time.perf_counter() - start))


def read(path, tsv=None):
    import xlrd
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(1, sheet.nrows):
        rows.append([sheet.cell_value(r, c) if c < sheet.ncols else "" for c in range(1, 8)])
    seconds = time.perf_counter() - start
    if tsv is not None:
        with open(tsv, "w", encoding="utf-8") as out:
            for fields in rows:
                out.write("\t".join(str(f) for f in fields) + "\n")
    print("%.6f %d" % (seconds, len(rows)))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        read(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)

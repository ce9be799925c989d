"""Writes small Excel 2.x-95 workbooks record by record, for the engine's tests.

python3-xlwt writes BIFF8 only; these files are built from the record layouts of the BIFF2 to
BIFF7 file format (OpenOffice.org's documentation of the Excel file format). Every file holds
the same kinds of cells (texts in its code page, integers, floats, dates, booleans, errors,
formulas with number and text results, blanks), so that xlrd can check what the engine reads.

  old_biff.py OUTDIR     writes the files listed in FILES into OUTDIR
"""
import os
import struct
import sys


def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def bstr8(text, enc):
    raw = text.encode(enc)
    return struct.pack("<B", len(raw)) + raw


def bstr16(text, enc):
    raw = text.encode(enc)
    return struct.pack("<H", len(raw)) + raw


def string_record(text, enc, lenlen):
    """STRING: the length counts characters (bytes only differ in double-byte code pages)."""
    return struct.pack("<B" if lenlen == 1 else "<H", len(text)) + text.encode(enc)


def ole2(stream, name="Book"):
    """A compound file with one stream (padded to 4096 bytes, so it lives in normal sectors)."""
    if len(stream) < 4096:
        stream = stream + b"\0" * (4096 - len(stream))
    nsec = (len(stream) + 511) // 512
    assert nsec + 2 <= 128
    fat = [0xFFFFFFFD, 0xFFFFFFFE] + [3 + i for i in range(nsec - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (128 - len(fat))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", 0xFFFFFFFF) * 108

    def entry(ename, etype, child, start, size):
        n = ename.encode("utf-16-le") + b"\0\0"
        return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n), etype, 1)
                + struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\0" * 36
                + struct.pack("<III", start, size, 0))

    directory = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry(name, 2, 0xFFFFFFFF, 2, len(stream))
    directory += (b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", *[0xFFFFFFFF] * 3)
                  + b"\0" * 48) * 2
    body = stream.ljust(nsec * 512, b"\0")
    return header + struct.pack("<128I", *fat) + directory + body


# The cells every file holds: (row, col, kind, value, format). Formats: "gen", "date", "fix".
def cells(texts):
    return [
        (0, 0, "text", "No.", "gen"), (0, 1, "text", "Item", "gen"), (0, 2, "text", "Result", "gen"),
        (0, 3, "text", "Time", "gen"), (0, 4, "text", "Note", "gen"),
        (1, 0, "int", 1, "gen"), (1, 1, "text", texts[0], "gen"), (1, 2, "num", 5.25, "fix"),
        (1, 3, "num", 42643.354166666664, "date"), (1, 4, "text", "", "gen"),
        (2, 0, "int", 2, "gen"), (2, 1, "text", texts[1], "gen"), (2, 2, "num", -0.001, "gen"),
        (2, 3, "num", 36526.5, "date"), (2, 4, "bool", 1, "gen"),
        (3, 0, "int", 3, "gen"), (3, 1, "fstr", texts[2], "gen"), (3, 2, "fnum", 12.5, "fix"),
        (3, 4, "err", 0x07, "gen"), (3, 5, "blank", None, "gen"),
        (40, 7, "num", 1e300, "gen"),
    ]


FORMATS = ["General", "0.00", "yyyy/mm/dd hh:mm:ss"]   # key: position (BIFF2-4)
FMT_INDEX = {"gen": 0, "fix": 1, "date": 2}


def biff2(codepage, enc, texts, with_xfs):
    out = rec(0x0009, struct.pack("<HH", 0x0002, 0x0010))
    out += rec(0x0042, struct.pack("<H", codepage))
    for code in FORMATS:
        out += rec(0x001E, bstr8(code, "ascii"))
    out += rec(0x0031, struct.pack("<HH", 200, 0) + bstr8("Arial", "ascii"))
    xf_of = {}
    if with_xfs:
        # XF: font, -, number format | locked, alignment. XFs 0-2 for the three formats.
        for key in ("gen", "fix", "date"):
            xf_of[key] = len(xf_of)
            out += rec(0x0043, struct.pack("<BBBB", 0, 0, 0x40 | FMT_INDEX[key], 0))
    for r, c, kind, value, fmt in cells(texts):
        if with_xfs:
            xf = xf_of[fmt]
            if kind == "num" and fmt == "date":
                # XF index 63 in the attribute: the XF is the last IXFE's.
                out += rec(0x0044, struct.pack("<H", xf))
                xf = 63
            attr = bytes([xf, FMT_INDEX[fmt], 0])
        else:
            attr = bytes([0x40, FMT_INDEX[fmt], 0])
        head = struct.pack("<HH", r, c) + attr
        if kind == "text":
            out += rec(0x0004, head + bstr8(value, enc))
        elif kind == "int":
            out += rec(0x0002, head + struct.pack("<H", value))
        elif kind == "num":
            out += rec(0x0003, head + struct.pack("<d", value))
        elif kind in ("bool", "err"):
            out += rec(0x0005, head + struct.pack("<BB", value, kind == "err"))
        elif kind == "blank":
            out += rec(0x0001, head)
        elif kind == "fnum":
            out += rec(0x0006, head + struct.pack("<dBB", value, 0, 1) + b"\x17")
        elif kind == "fstr":
            result = b"\x00" * 6 + b"\xFF\xFF"
            out += rec(0x0006, head + result + struct.pack("<BB", 0, 1) + b"\x17")
            out += rec(0x0007, string_record(value, enc, 1))
    return out + rec(0x000A)


def cell_records34(version, r, c, kind, value, xf, enc):
    """BIFF3/BIFF4 cells (also BIFF5 but for the formula layout)."""
    head = struct.pack("<HHH", r, c, xf)
    if kind == "text":
        return rec(0x0204, head + bstr16(value, enc))
    if kind == "int":
        return rec(0x027E, head + struct.pack("<I", (value << 2) | 2))  # RK integer
    if kind == "num":
        return rec(0x0203, head + struct.pack("<d", value))
    if kind in ("bool", "err"):
        return rec(0x0205, head + struct.pack("<BB", value, kind == "err"))
    if kind == "blank":
        return rec(0x0201, head)
    opcode = {3: 0x0206, 4: 0x0406, 5: 0x0006}[version]
    tail = struct.pack("<HIH", 0, 0, 1) + b"\x17" if version == 5 else struct.pack("<HH", 0, 1) + b"\x17"
    if kind == "fnum":
        return rec(opcode, head + struct.pack("<d", value) + tail)
    if kind == "fstr":
        return (rec(opcode, head + b"\x00" * 6 + b"\xFF\xFF" + tail)
                + rec(0x0207, string_record(value, enc, 2)))
    raise ValueError(kind)


def format_records34(version):
    out = b""
    for code in FORMATS:
        if version == 3:
            out += rec(0x001E, bstr8(code, "ascii"))
        else:
            out += rec(0x041E, b"\0\0" + bstr8(code, "ascii"))
    return out


def xf34(version, fmt):
    if version == 3:  # font, format, type/protection, used, alignment/parent, background, border
        return rec(0x0243, struct.pack("<BBBBHHI", 0, fmt, 0x01, 0, 0, 0, 0))
    return rec(0x0443, struct.pack("<BBHBBHI", 0, fmt, 0x0001, 0x20, 0, 0, 0))


def sheet34(version, codepage, enc, texts, bof_type, formats_first=None, content=None):
    """A BIFF3/BIFF4 worksheet substream; formats_first reorders the formats of the sheet;
    content replaces the usual cells."""
    order = formats_first or ["gen", "fix", "date"]
    out = rec(bof_type, struct.pack("<HHH", 0, 0x0010, 0))
    out += rec(0x0042, struct.pack("<H", codepage))
    font = rec(0x0231, struct.pack("<HHH", 200, 0, 0x7FFF) + bstr8("Arial", "ascii"))
    out += font * 4
    codes = {"gen": "General", "fix": "0.00", "date": "yyyy/mm/dd hh:mm:ss"}
    for key in order:
        if version == 3:
            out += rec(0x001E, bstr8(codes[key], "ascii"))
        else:
            out += rec(0x041E, b"\0\0" + bstr8(codes[key], "ascii"))
    for key in order:
        out += xf34(version, order.index(key))
    out += rec(0x007D, struct.pack("<HHHHHH", 1, 1, 24 * 256, 0, 0, 0))  # COLINFO B: 24 chars
    for r, c, kind, value, fmt in content or cells(texts):
        out += cell_records34(version, r, c, kind, value, order.index(fmt), enc)
    return out + rec(0x000A)


def biff4_workbook(codepage, enc, sheets):
    """Globals, then each sheet after its SHEETHDR, inside the globals' BOF ... EOF."""
    out = rec(0x0409, struct.pack("<HHH", 0, 0x0100, 0))
    out += rec(0x0042, struct.pack("<H", codepage))
    names = b"".join(rec(0x0085, bstr8(name, enc)) for name, _ in sheets)
    out += rec(0x008E, struct.pack("<I", len(out) + 8 + len(names)))
    out += names
    for name, body in sheets:
        out += rec(0x008F, struct.pack("<I", len(body)) + bstr8(name, enc)) + body
    return out + rec(0x000A)


def biff5(codepage, enc, texts, year, second_sheet_texts, filepass=False, content=None):
    bof = lambda dt: rec(0x0809, struct.pack("<HHHH", 0x0500, dt, 0x0DBB, year))
    globs = bof(0x0005)
    if filepass:
        globs += rec(0x002F, b"\x12\x34\x56\x78")
    globs += rec(0x0042, struct.pack("<H", codepage))
    globs += rec(0x0022, struct.pack("<H", 0))
    font = rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + bstr8("Arial", "ascii"))
    globs += font * 5
    globs += rec(0x041E, struct.pack("<H", 2) + bstr8("0.00", "ascii"))
    globs += rec(0x041E, struct.pack("<H", 164) + bstr8("yyyy/mm/dd hh:mm:ss", "ascii"))
    style = struct.pack("<HHHBBIHH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0)
    for _ in range(15):
        globs += rec(0x00E0, style)
    xf_of = {}
    for key, fmt in (("gen", 0), ("fix", 2), ("date", 164), ("builtin-date", 14)):
        xf_of[key] = 15 + len(xf_of)
        globs += rec(0x00E0, struct.pack("<HHHBBIHH", 0, fmt, 0x0001, 0x20, 0, 0, 0, 0))
    names = ["Data", "Zweite"]
    bound_at = []
    for name in names:
        bound_at.append(len(globs) + 4)
        globs += rec(0x0085, struct.pack("<IBB", 0, 0, 0) + bstr8(name, enc))
    globs += rec(0x000A)
    sheets = []
    for index, sheet_texts in enumerate((texts, second_sheet_texts)):
        body = bof(0x0010)
        body += rec(0x0200, struct.pack("<HHHHH", 0, 41, 0, 8, 0))
        for r, c, kind, value, fmt in (content if content and index == 0 else cells(sheet_texts)):
            body += cell_records34(5, r, c, kind, value, xf_of[fmt], enc)
        if content and index == 0:
            sheets.append(body + rec(0x000A))
            continue
        # MULRK and MULBLANK in row 5; RSTRING in row 6; a built-in date format in row 7.
        body += rec(0x00BD, struct.pack("<HH", 5, 0) + struct.pack("<HI", xf_of["gen"], (7 << 2) | 2)
                    + struct.pack("<HI", xf_of["gen"], (1234 << 2) | 3) + struct.pack("<H", 1))
        body += rec(0x00BE, struct.pack("<HHHHH", 5, 2, xf_of["gen"], xf_of["gen"], 3))
        body += rec(0x00D6, struct.pack("<HHH", 6, 0, xf_of["gen"]) + bstr16(sheet_texts[0] + "!", enc)
                    + struct.pack("<BBB", 1, 0, 0))
        body += rec(0x0203, struct.pack("<HHHd", 7, 0, xf_of["builtin-date"], 40000.25))
        sheets.append(body + rec(0x000A))
    stream = bytearray(globs)
    at = len(globs)
    for k, body in enumerate(sheets):
        struct.pack_into("<I", stream, bound_at[k], at)
        stream += body
        at += len(body)
    return bytes(stream)


def import_rows(texts):
    """A sheet as the program imports it: a heading, then number, sample index, item, result,
    unit, time (a date-formatted number or a text), source and type."""
    heading = ["No.", "Sample index", "Item", "Testing record", "Unit", "Testing time",
               "Sample source", "Sample type"]
    out = [(0, c, "text", t, "gen") for c, t in enumerate(heading)]
    out += [(1, 0, "int", 1, "gen"), (1, 1, "text", "2016A001", "gen"), (1, 2, "text", texts[0], "gen"),
            (1, 3, "num", 5.6, "gen"), (1, 4, "text", "mmol/L", "gen"),
            (1, 5, "num", 42644.35416666667, "date"), (1, 6, "text", texts[1], "gen"),
            (1, 7, "text", "Serum", "gen")]
    out += [(2, 0, "int", 2, "gen"), (2, 1, "text", "2016A002", "gen"), (2, 2, "fstr", texts[2], "gen"),
            (2, 3, "fnum", 4.25, "fix"), (2, 4, "text", "mg/L", "gen"),
            (2, 5, "text", "2016/10/02 09:15:30", "gen"), (2, 6, "bool", 1, "gen"),
            (2, 7, "text", "Plasma", "gen")]
    return out


LATIN = ["Café crème", "Ærø Ñandú", "µg/dL ± 5 °C"]
CYRILLIC = ["Глюкоза", "Холестерин общий", "мкмоль/л"]
CHINESE = ["葡萄糖", "总胆固醇", "毫摩尔/升"]
MAC = ["Café", "Größe ≤ 5", "ﬁ π Ω"]

FILES = {
    # name: bytes
    "biff2.xls": lambda: biff2(1252, "cp1252", LATIN, True),
    "biff2-no-xf.xls": lambda: biff2(1252, "cp1252", LATIN, False),
    "biff3.xls": lambda: sheet34(3, 1251, "cp1251", CYRILLIC, 0x0209),
    "biff4.xls": lambda: sheet34(4, 936, "gbk", CHINESE, 0x0409),
    "biff4-workbook.xls": lambda: biff4_workbook(1252, "cp1252", [
        ("First", sheet34(4, 1252, "cp1252", LATIN, 0x0409)),
        ("Second", sheet34(4, 1252, "cp1252", LATIN[::-1], 0x0409, ["date", "gen", "fix"]))]),
    "biff5.xls": lambda: ole2(biff5(1252, "cp1252", LATIN, 1993, LATIN[::-1])),
    "biff7.xls": lambda: ole2(biff5(1251, "cp1251", CYRILLIC, 1995, CYRILLIC[::-1])),
    "biff7-mac.xls": lambda: ole2(biff5(10000, "mac_roman", MAC, 1995, MAC)),
    "biff7-gbk.xls": lambda: ole2(biff5(936, "gbk", CHINESE, 1995, CHINESE)),
    # Laid out for the program's import.
    "import-biff4.xls": lambda: sheet34(4, 936, "gbk", CHINESE, 0x0409, content=import_rows(CHINESE)),
    "import-biff7.xls": lambda: ole2(biff5(1251, "cp1251", CYRILLIC, 1995, CYRILLIC,
                                           content=import_rows(CYRILLIC))),
    # Refused: encrypted.
    "biff5-encrypted.xls": lambda: ole2(biff5(1252, "cp1252", LATIN, 1993, LATIN, filepass=True)),
}


def main(argv):
    out = argv[1]
    for name, make in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

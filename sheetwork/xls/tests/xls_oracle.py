"""Independent reading of .xls files with python3-xlrd, for the engine's tests.

Commands (run with the Debian /usr/bin/python3):
  cells FILE
      One line per non-empty cell: sheet<TAB>row<TAB>col<TAB>kind<TAB>value, kinds S (text),
      N (number, "%.17g"), B (boolean 0/1), E (error). Blank cells are left out.
  dates FILE
      One line per cell xlrd reads as a date: sheet<TAB>row<TAB>col.
  pagesetup FILE SHEET
      JSON of a sheet's print settings, from its records: landscape, fit [wide, tall] (null
      unless WSBOOL asks to fit), margins [left, right, top, bottom] (null for a missing
      record), header and footer texts with their margins, counts of those records, and the
      repeated rows [first, last] of its Print_Titles name as xlrd evaluates it (null if none).
  same A B [--skip SHEET:ROWFIRST:ROWLAST]... [--moved SHEET:FROM:COUNT]
      Exit 0 when B keeps everything of A that xlrd sees with formatting: sheets, cells with
      their resolved formats (font, number format, alignment, borders), column widths, row
      heights, merged ranges, and the compound file's other streams. Rows in a skipped range of
      A are not compared; --moved says rows from FROM on sit COUNT rows lower in B.
      Differences are printed.
  cell FILE SHEET ROW COL
      JSON of one cell: kind, value, align (horizontal), borders [l, r, t, b], colours
      [l, r, t, b], bold.
  check FILE
      Exit 0 when the workbook stream is well formed in the ways readers rely on: records
      within 8224 bytes, BOUNDSHEET positions at BOF records, SST counts and CONTINUE splits,
      EXTSST positions, the XF checksum, INDEX and DBCELL positions, DIMENSIONS. Problems are
      printed.
  formula-rows FILE SHEET ROW COL
      The row numbers the formula in the cell refers to (PtgRef and PtgArea), one per line.
  write-shift-fixture FILE
      Writes with xlwt a sheet for row insertion: texts "r<row>" in A1:A10 (rows 0-9), the
      merged range B7:C8, row 8 30 points high, and formulas A12 =SUM(A7:A10) and A13 =A7.
  write-rows FILE [--extra-sheet] ROW...
      Writes a workbook with xlwt, one row per argument, cells separated by '|'. A cell
      "#12.5" is a number, "%2016/10/01 08:30:00" a date-formatted number, "!1" a boolean,
      anything else text. --extra-sheet adds a second sheet with text in it.
  write-xlsx FILE ROW...
      The same rows as an .xlsx package (zipfile and hand-written XML): texts alternate between
      shared and inline strings, dates carry a date style, booleans t="b".
"""
import json
import struct
import sys

import xlrd

KIND = {xlrd.XL_CELL_TEXT: "S", xlrd.XL_CELL_NUMBER: "N", xlrd.XL_CELL_DATE: "N",
        xlrd.XL_CELL_BOOLEAN: "B", xlrd.XL_CELL_ERROR: "E"}


def cell_text(kind, value):
    if kind == "N":
        return "%.17g" % float(value)
    if kind == "B":
        return "%d" % int(value)
    if kind == "E":
        return ""
    return value


def quiet_log():
    """xlrd's notes (such as a missing CODEPAGE) go here instead of into the output."""
    import os
    return open(os.devnull, "w")


def cmd_cells(path):
    book = xlrd.open_workbook(path, logfile=quiet_log())
    out = []
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                kind = KIND.get(sheet.cell_type(r, c))
                if kind:
                    out.append("%s\t%d\t%d\t%s\t%s" % (sheet.name, r, c, kind,
                                                       cell_text(kind, sheet.cell_value(r, c))))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))
    return 0


def cmd_dates(path):
    book = xlrd.open_workbook(path, logfile=quiet_log())
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                if sheet.cell_type(r, c) == xlrd.XL_CELL_DATE:
                    print("%s\t%d\t%d" % (sheet.name, r, c))
    return 0


def resolved_format(book, xf_index):
    if xf_index is None or xf_index >= len(book.xf_list):
        return None
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index] if xf.font_index < len(book.font_list) else None
    fmt = book.format_map.get(xf.format_key)
    b = xf.border
    return (
        (font.name, font.height, font.weight, font.italic, font.colour_index, font.underline_type)
        if font else None,
        fmt.format_str if fmt else None,
        (xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped,
         xf.alignment.rotation, xf.alignment.indent_level),
        (b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
         b.left_colour_index, b.right_colour_index, b.top_colour_index, b.bottom_colour_index),
        (xf.background.fill_pattern, xf.background.pattern_colour_index,
         xf.background.background_colour_index),
        (xf.protection.cell_locked, xf.protection.formula_hidden),
    )


def streams(path):
    """Every stream but the workbook stream, by path, with its bytes."""
    import xlrd.compdoc as compdoc
    data = open(path, "rb").read()
    doc = compdoc.CompDoc(data)
    result = {}

    def walk(did, prefix):
        node = doc.dirlist[did]
        for child in node.children:
            entry = doc.dirlist[child]
            name = prefix + entry.name
            if entry.etype == 1:
                walk(child, name + "/")
            elif entry.etype == 2 and name.lower() != "workbook":
                if entry.tot_size >= doc.min_size_std_stream:
                    body = doc._get_stream(doc.mem, 512, doc.SAT, doc.sec_size, entry.first_SID,
                                           entry.tot_size, name=name)
                else:
                    body = doc._get_stream(doc.SSCS, 0, doc.SSAT, doc.short_sec_size,
                                           entry.first_SID, entry.tot_size, name=name)
                result[name] = bytes(body[:entry.tot_size])
    walk(0, "")
    return result


def cmd_same(a_path, b_path, options):
    skips, moves = [], []
    i = 0
    while i < len(options):
        if options[i] == "--skip":
            name, lo, hi = options[i + 1].rsplit(":", 2)
            skips.append((name, int(lo), int(hi)))
        elif options[i] == "--moved":
            name, start, count = options[i + 1].rsplit(":", 2)
            moves.append((name, int(start), int(count)))
        i += 2
    a = xlrd.open_workbook(a_path, formatting_info=True)
    b = xlrd.open_workbook(b_path, formatting_info=True)
    problems = []
    if a.sheet_names() != b.sheet_names():
        problems.append("sheet names %r != %r" % (a.sheet_names(), b.sheet_names()))
    for sa, sb in zip(a.sheets(), b.sheets()):
        def row_in_b(r):
            for name, start, count in moves:
                if name == sa.name and r >= start:
                    return r + count
            return r

        def skipped(r):
            return any(name == sa.name and lo <= r <= hi for name, lo, hi in skips)

        if sa.visibility != sb.visibility:
            problems.append("%s: visibility" % sa.name)
        for r in range(sa.nrows):
            if skipped(r):
                continue
            rb = row_in_b(r)
            for c in range(sa.ncols):
                ta, va = sa.cell_type(r, c), sa.cell_value(r, c)
                if rb < sb.nrows and c < sb.ncols:
                    tb, vb = sb.cell_type(rb, c), sb.cell_value(rb, c)
                    fb = resolved_format(b, sb.cell_xf_index(rb, c))
                else:
                    tb, vb, fb = xlrd.XL_CELL_EMPTY, "", None
                fa = resolved_format(a, sa.cell_xf_index(r, c)) if ta != xlrd.XL_CELL_EMPTY else None
                if tb == xlrd.XL_CELL_EMPTY:
                    fb = None
                if (ta, va) != (tb, vb):
                    problems.append("%s!%d,%d: %r %r != %r %r" % (sa.name, r, c, ta, va, tb, vb))
                elif fa != fb:
                    problems.append("%s!%d,%d: format %r != %r" % (sa.name, r, c, fa, fb))
            ha = sa.rowinfo_map.get(r)
            hb = sb.rowinfo_map.get(rb)
            if (ha.height if ha else None) != (hb.height if hb else None):
                problems.append("%s row %d height" % (sa.name, r))
        for c in set(sa.colinfo_map) | set(sb.colinfo_map):
            ca, cb = sa.colinfo_map.get(c), sb.colinfo_map.get(c)
            if (ca.width if ca else None) != (cb.width if cb else None) or \
               (ca.hidden if ca else None) != (cb.hidden if cb else None):
                problems.append("%s column %d width" % (sa.name, c))
        merged_a = sorted((row_in_b(r0), row_in_b(r1 - 1) + 1 if r0 < r1 else r1, c0, c1)
                          for r0, r1, c0, c1 in sa.merged_cells if not skipped(r0))
        merged_b = sorted(m for m in sb.merged_cells
                          if not any(name == sa.name and lo <= m[0] <= hi for name, lo, hi in skips))
        if merged_a != merged_b:
            problems.append("%s merged %r != %r" % (sa.name, merged_a, merged_b))
    if [f.name for f in a.font_list] != [f.name for f in b.font_list][:len(a.font_list)]:
        problems.append("fonts differ")
    sa_streams, sb_streams = streams(a_path), streams(b_path)
    if sa_streams != sb_streams:
        problems.append("other streams differ: %r vs %r" % (sorted(sa_streams), sorted(sb_streams)))
    for p in problems[:40]:
        print(p)
    return 1 if problems else 0


def cmd_cell(path, sheet_index, row, col):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(sheet_index)
    if row >= sheet.nrows or col >= sheet.ncols:
        print(json.dumps({"kind": "empty"}))
        return 0
    kind = KIND.get(sheet.cell_type(row, col), "blank")
    xf = book.xf_list[sheet.cell_xf_index(row, col)]
    b = xf.border
    font = book.font_list[xf.font_index]
    print(json.dumps({
        "kind": kind,
        "value": cell_text(kind, sheet.cell_value(row, col)) if kind != "blank" else "",
        "align": xf.alignment.hor_align,
        "borders": [b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style],
        "colours": [b.left_colour_index, b.right_colour_index, b.top_colour_index,
                    b.bottom_colour_index],
        "bold": font.weight >= 700,
    }, sort_keys=True))
    return 0


def workbook_stream(path):
    import xlrd.compdoc as compdoc
    doc = compdoc.CompDoc(open(path, "rb").read())
    for name in ("Workbook", "WORKBOOK", "workbook"):
        try:
            return bytes(doc.get_named_stream(name))
        except Exception:
            pass
    raise SystemExit("no workbook stream")


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, stream[pos + 4:pos + 4 + size]
        pos += 4 + size


def mso_crc(data, crc=0):
    table = []
    for i in range(256):
        v = i << 24
        for _ in range(8):
            v = ((v << 1) ^ 0xAF) & 0xFFFFFFFF if v & 0x80000000 else (v << 1) & 0xFFFFFFFF
        table.append(v)
    for b in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ table[((crc >> 24) ^ b) & 0xFF]
    return crc


def cmd_check(path):
    stream = workbook_stream(path)
    recs = list(records(stream))
    by_pos = {pos: (rtype, data) for pos, rtype, data in recs}
    problems = []
    for pos, rtype, data in recs:
        if len(data) > 8224:
            problems.append("record %04X at %d has %d bytes" % (rtype, pos, len(data)))
    labelsst = sum(1 for _, t, _ in recs if t == 0x00FD)
    xfs = [d for _, t, d in recs if t == 0x00E0]
    for pos, rtype, data in recs:
        if rtype == 0x0085:
            at = struct.unpack_from("<I", data)[0]
            if by_pos.get(at, (None,))[0] != 0x0809:
                problems.append("BOUNDSHEET at %d points at %d, not a BOF" % (pos, at))
        if rtype == 0x087C:
            cxfs, crc = struct.unpack_from("<HI", data, 14)
            if cxfs != len(xfs):
                problems.append("XFCRC counts %d XFs, file has %d" % (cxfs, len(xfs)))
            if crc != mso_crc(b"".join(xfs)):
                problems.append("XFCRC checksum is stale")
    # Shared strings: follow the CONTINUE rules and note where each string starts.
    for i, (pos, rtype, data) in enumerate(recs):
        if rtype != 0x00FC:
            continue
        segs = [(pos, data)]
        j = i + 1
        while j < len(recs) and recs[j][1] == 0x003C:
            segs.append((recs[j][0], recs[j][2]))
            j += 1
        total, unique = struct.unpack_from("<II", data)
        seg, off = 0, 8
        starts = []

        def take(n):
            nonlocal seg, off
            out = b""
            while n > 0:
                if off >= len(segs[seg][1]):
                    seg, off = seg + 1, 0
                chunk = segs[seg][1][off:off + n]
                out += chunk
                off += len(chunk)
                n -= len(chunk)
            return out

        for _ in range(unique):
            if off >= len(segs[seg][1]):
                seg, off = seg + 1, 0
            starts.append((segs[seg][0] + 4 + off, segs[seg][0]))
            cch, flags = struct.unpack("<HB", take(3))
            runs = struct.unpack("<H", take(2))[0] if flags & 8 else 0
            ext = struct.unpack("<I", take(4))[0] if flags & 4 else 0
            wide = flags & 1
            left = cch
            while left:
                if off >= len(segs[seg][1]):
                    seg, off = seg + 1, 0
                    wide = segs[seg][1][0] & 1
                    off = 1
                room = (len(segs[seg][1]) - off) // (2 if wide else 1)
                n = min(left, room)
                take(n * (2 if wide else 1))
                left -= n
            take(4 * runs + ext)
        if seg != len(segs) - 1 or off != len(segs[seg][1]):
            problems.append("SST holds more than its %d strings" % unique)
        if total != labelsst:
            problems.append("SST counts %d references, file has %d" % (total, labelsst))
        ext = recs[j] if j < len(recs) else None
        if not ext or ext[1] != 0x00FF:
            problems.append("no EXTSST after SST")
        else:
            dsst = struct.unpack_from("<H", ext[2])[0]
            if dsst != max(unique // 128 + 1, 8):
                problems.append("EXTSST bucket size %d" % dsst)
            buckets = (len(ext[2]) - 2) // 8
            if buckets != (unique + dsst - 1) // dsst:
                problems.append("EXTSST has %d buckets" % buckets)
            for k in range(buckets):
                ib, cb = struct.unpack_from("<IH", ext[2], 2 + 8 * k)
                want_ib, rec_at = starts[k * dsst]
                if ib != want_ib or cb != ib - rec_at:
                    problems.append("EXTSST bucket %d points at %d/%d" % (k, ib, cb))
    # Worksheets: INDEX, DBCELL, DIMENSIONS.
    for pos, rtype, data in recs:
        if rtype != 0x0085:
            continue
        at = struct.unpack_from("<I", data)[0]
        k = next(i for i, r in enumerate(recs) if r[0] == at)
        depth, sheet = 0, []
        for r in recs[k:]:
            sheet.append(r)
            if r[1] == 0x0809:
                depth += 1
            elif r[1] == 0x000A:
                depth -= 1
                if depth == 0:
                    break
        if struct.unpack_from("<H", sheet[0][2], 2)[0] != 0x0010:
            continue
        cells = [(struct.unpack_from("<HH", d)[0], struct.unpack_from("<HH", d)[1], t, d)
                 for _, t, d in sheet if t in (0x0203, 0x027E, 0x00FD, 0x0201, 0x0205, 0x0006,
                                               0x0204, 0x00BD, 0x00BE)]
        cols = []
        for r0, c0, t, d in cells:
            if t in (0x00BD, 0x00BE):
                cols.append((r0, c0, struct.unpack_from("<H", d, len(d) - 2)[0]))
            else:
                cols.append((r0, c0, c0))
        dims = [d for _, t, d in sheet if t == 0x0200]
        if len(dims) != 1:
            problems.append("%d DIMENSIONS records" % len(dims))
        elif cols:
            want = (min(c[0] for c in cols), max(c[0] for c in cols) + 1,
                    min(c[1] for c in cols), max(c[2] for c in cols) + 1)
            got = struct.unpack_from("<IIHH", dims[0])
            if want != got:
                problems.append("DIMENSIONS %r, cells span %r" % (got, want))
        for ipos, t, d in sheet:
            if t != 0x020B:
                continue
            ibxf = struct.unpack_from("<I", d, 12)[0]
            if ibxf and by_pos.get(ibxf, (None,))[0] != 0x0055:
                problems.append("INDEX points at %d for DEFCOLWIDTH" % ibxf)
            dbcells = [struct.unpack_from("<I", d, 16 + 4 * i)[0] for i in range((len(d) - 16) // 4)]
            actual = [p for p, tt, _ in sheet if tt == 0x00D7]
            if dbcells != actual:
                problems.append("INDEX lists DBCELLs %r, sheet has %r" % (dbcells[:4], actual[:4]))
            for dpos in actual:
                back = struct.unpack_from("<I", by_pos[dpos][1])[0]
                if by_pos.get(dpos - back, (None,))[0] != 0x0208:
                    problems.append("DBCELL at %d does not point back at a ROW" % dpos)
    for p in problems[:40]:
        print(p)
    return 1 if problems else 0


def sheet_records(stream, sheet_index):
    recs = list(records(stream))
    sheets = [struct.unpack_from("<I", d)[0] for _, t, d in recs if t == 0x0085]
    start = next(i for i, r in enumerate(recs) if r[0] == sheets[sheet_index])
    out = []
    for rec in recs[start:]:
        out.append(rec)
        if rec[1] == 0x000A:
            break
    return out


def unicode_string(data):
    if len(data) < 3:
        return ""
    cch, flags = struct.unpack_from("<HB", data)
    if flags & 1:
        return data[3:3 + 2 * cch].decode("utf-16-le")
    return data[3:3 + cch].decode("latin-1")


def cmd_pagesetup(path, sheet_index):
    recs = sheet_records(workbook_stream(path), sheet_index)
    by_type = {}
    for _, t, d in recs:
        by_type.setdefault(t, []).append(d)
    setup = by_type.get(0x00A1, [None])[0]
    wsbool = by_type.get(0x0081, [None])[0]
    options = struct.unpack_from("<H", setup, 10)[0] if setup else 0x0004
    fit = None
    if wsbool and struct.unpack_from("<H", wsbool)[0] & 0x0100:
        fit = list(struct.unpack_from("<HH", setup, 6))
    margins = [struct.unpack("<d", by_type[t][0][:8])[0] if t in by_type else None
               for t in (0x0026, 0x0027, 0x0028, 0x0029)]
    book = xlrd.open_workbook(path, logfile=quiet_log())
    titles = None
    name = book.name_and_scope_map.get(("print_titles", sheet_index))
    if name is not None:
        _, rlo, rhi, _, _ = name.area2d(clipped=False)
        titles = [rlo, rhi - 1]
    print(json.dumps({
        "landscape": not (options & 0x0046),
        "fit": fit,
        "margins": margins,
        "header": unicode_string(by_type.get(0x0014, [b""])[0]),
        "footer": unicode_string(by_type.get(0x0015, [b""])[0]),
        "header_margin": struct.unpack_from("<d", setup, 16)[0] if setup else None,
        "footer_margin": struct.unpack_from("<d", setup, 24)[0] if setup else None,
        "counts": [len(by_type.get(t, [])) for t in (0x00A1, 0x0081, 0x0014, 0x0015, 0x0026)],
        "print_titles": titles,
        "names": len(book.name_obj_list),
    }, sort_keys=True))
    return 0


def cmd_formula_rows(path, sheet_index, row, col):
    stream = workbook_stream(path)
    recs = list(records(stream))
    sheets = [struct.unpack_from("<I", d)[0] for _, t, d in recs if t == 0x0085]
    start = next(i for i, r in enumerate(recs) if r[0] == sheets[sheet_index])
    for pos, rtype, data in recs[start:]:
        if rtype == 0x000A:
            break
        if rtype == 0x0006 and struct.unpack_from("<HH", data) == (row, col):
            cce = struct.unpack_from("<H", data, 20)[0]
            rgce = data[22:22 + cce]
            i = 0
            while i < len(rgce):
                ptg = rgce[i]
                base = ptg & 0x1F if ptg >= 0x20 else ptg
                if ptg >= 0x20 and base == 0x04:
                    print(struct.unpack_from("<H", rgce, i + 1)[0])
                    i += 5
                elif ptg >= 0x20 and base == 0x05:
                    print(struct.unpack_from("<H", rgce, i + 1)[0])
                    print(struct.unpack_from("<H", rgce, i + 3)[0])
                    i += 9
                elif ptg == 0x19:
                    i += 4
                elif ptg >= 0x20 and base == 0x01:
                    i += 3
                elif ptg >= 0x20 and base == 0x02:
                    i += 4
                elif ptg == 0x1E:
                    i += 3
                else:
                    i += 1
            return 0
    return 1


def cmd_write_shift_fixture(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for r in range(10):
        sheet.write(r, 0, "r%d" % r)
    sheet.write_merge(6, 7, 1, 2, "merged")
    sheet.row(8).height_mismatch = True
    sheet.row(8).height = 600
    sheet.write(11, 0, xlwt.Formula("SUM(A7:A10)"))
    sheet.write(12, 0, xlwt.Formula("A7"))
    book.add_sheet("Other").write(0, 0, "other")
    book.save(path)
    return 0


def parse_cell(text):
    import datetime
    if text.startswith("#"):
        return "number", float(text[1:])
    if text.startswith("%"):
        return "date", datetime.datetime.strptime(text[1:], "%Y/%m/%d %H:%M:%S")
    if text.startswith("!"):
        return "bool", text[1:] == "1"
    return "text", text


def cmd_write_rows(path, args):
    import xlwt
    extra = "--extra-sheet" in args
    rows = [a for a in args if a != "--extra-sheet"]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy/mm/dd hh:mm:ss")
    for r, row in enumerate(rows):
        for c, text in enumerate(row.split("|")):
            kind, value = parse_cell(text)
            if kind == "date":
                sheet.write(r, c, value, date_style)
            elif kind == "text" and value == "":
                continue
            else:
                sheet.write(r, c, value)
    if extra:
        other = book.add_sheet("Other")
        other.write(0, 0, "not imported")
        other.write(1, 1, "not imported either")
    book.save(path)
    return 0


def cmd_write_xlsx(path, rows):
    import datetime
    import zipfile
    from xml.sax.saxutils import escape
    shared = []
    cells_xml = []
    for r, row in enumerate(rows):
        cells = []
        for c, text in enumerate(row.split("|")):
            ref = "%s%d" % (chr(ord("A") + c), r + 1)
            kind, value = parse_cell(text)
            if kind == "text":
                if value == "":
                    continue
                if c % 2 == 0:
                    shared.append(value)
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, len(shared) - 1))
                else:
                    cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>'
                                 % (ref, escape(value)))
            elif kind == "number":
                cells.append('<c r="%s"><v>%r</v></c>' % (ref, value))
            elif kind == "date":
                serial = (value - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
                cells.append('<c r="%s" s="1"><v>%r</v></c>' % (ref, serial))
            else:
                cells.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, 1 if value else 0))
        cells_xml.append('<row r="%d">%s</row>' % (r + 1, "".join(cells)))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
            'package/2006/content-types"><Default Extension="rels" ContentType="application/'
            'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType='
            '"application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/'
            'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/'
            'officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="Data" sheetId="1" r:id="rId7"/><sheet name="Other" sheetId="2" '
            'r:id="rId8"/></sheets></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId8" Type="%s/worksheet" Target="worksheets/sheet2.xml"/>'
            '<Relationship Id="rId7" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            '<Relationship Id="rId4" Type="%s/styles" Target="styles.xml"/>'
            '</Relationships>' % (rel, rel, rel, rel),
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>%s'
            '</sheetData></worksheet>' % (main, "".join(cells_xml)),
        "xl/worksheets/sheet2.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData><row r="2">'
            '<c r="B2" t="inlineStr"><is><t>not imported</t></is></c></row></sheetData>'
            '</worksheet>' % main,
        "xl/sharedStrings.xml":
            '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="%d" uniqueCount="%d">%s'
            '</sst>' % (main, len(shared), len(shared),
                        "".join("<si><t>%s</t></si>" % escape(t) for t in shared)),
        "xl/styles.xml":
            '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><cellXfs count="2">'
            '<xf numFmtId="0"/><xf numFmtId="22" applyNumberFormat="1"/></cellXfs></styleSheet>'
            % main,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, body in parts.items():
            z.writestr(name, body.encode("utf-8"))
    return 0


def main(argv):
    cmd = argv[1]
    if cmd == "cells":
        return cmd_cells(argv[2])
    if cmd == "dates":
        return cmd_dates(argv[2])
    if cmd == "pagesetup":
        return cmd_pagesetup(argv[2], int(argv[3]))
    if cmd == "same":
        return cmd_same(argv[2], argv[3], argv[4:])
    if cmd == "cell":
        return cmd_cell(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    if cmd == "check":
        return cmd_check(argv[2])
    if cmd == "formula-rows":
        return cmd_formula_rows(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    if cmd == "write-shift-fixture":
        return cmd_write_shift_fixture(argv[2])
    if cmd == "write-rows":
        return cmd_write_rows(argv[2], argv[3:])
    if cmd == "write-xlsx":
        return cmd_write_xlsx(argv[2], argv[3:])
    print("unknown command " + cmd)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Copies the workbook stream of each .xls given into OUTDIR (fuzz seeds for the record parser)."""
import os
import sys

import xlrd.compdoc as compdoc

out = sys.argv[1]
for path in sys.argv[2:]:
    try:
        doc = compdoc.CompDoc(open(path, "rb").read())
        data = None
        for name in ("Workbook", "WORKBOOK", "Book"):
            try:
                data = bytes(doc.get_named_stream(name))
                break
            except Exception:
                pass
        if data and len(data) <= 131072:
            with open(os.path.join(out, "stream-" + os.path.basename(path)), "wb") as f:
                f.write(data)
    except Exception:
        pass

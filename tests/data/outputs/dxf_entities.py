# Reads a DXF file with ezdxf and prints what a test compares: the file's
# version and encoding, the audit's error and fix counts, the paper
# ($PLIMMIN, $PLIMMAX) and what is drawn ($EXTMIN, $EXTMAX), the text
# styles with their fonts, the layers with
# their colours, then one line per model-space entity (numbers rounded to
# three decimals, texts in UTF-8).
import sys

import ezdxf


def num(v):
    return "%.3f" % round(v, 3) if abs(v) >= 0.0005 else "0.000"


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print("version", doc.dxfversion, doc.encoding)
    print("audit errors", len(auditor.errors), "fixes", len(auditor.fixes))
    for e in auditor.errors:
        print("audit error", e.message)
    h = doc.header
    print("paper", *(num(v) for v in (*h.get("$PLIMMIN", (0, 0))[:2], *h.get("$PLIMMAX", (0, 0))[:2])))
    print("drawn", *(num(v) for v in (*h["$EXTMIN"][:2], *h["$EXTMAX"][:2])))
    for style in doc.styles:
        print("style", style.dxf.name, style.dxf.font)
    for layer in doc.layers:
        print("layer", layer.dxf.name, layer.dxf.color)
    for e in doc.modelspace():
        t = e.dxftype()
        layer = e.dxf.layer
        if t == "LINE":
            s, f = e.dxf.start, e.dxf.end
            print("LINE", layer, e.dxf.linetype, num(e.dxf.ltscale), num(s.x), num(s.y), num(f.x), num(f.y))
        elif t == "ARC":
            c = e.dxf.center
            print("ARC", layer, num(c.x), num(c.y), num(e.dxf.radius), num(e.dxf.start_angle), num(e.dxf.end_angle))
        elif t == "CIRCLE":
            c = e.dxf.center
            print("CIRCLE", layer, num(c.x), num(c.y), num(e.dxf.radius))
        elif t == "TEXT":
            p = e.dxf.insert
            print("TEXT", layer, num(p.x), num(p.y), num(e.dxf.height), num(e.dxf.rotation), e.dxf.style, e.dxf.text)
        else:
            print(t, layer)


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])

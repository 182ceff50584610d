#!/usr/bin/env python3
"""Writes the example projects of this folder: SAMPLE (a sewer line, current
layout, with ground lines and decorations) and OLDROAD (a road profile in the
older layout without a header line). Shift-JIS bytes, CR LF line ends.

Run it from this folder: python3 make_samples.py
"""

CRLF = "\r\n"


def sj(text):
    return text.encode("cp932")


def num(pattern_width, decimals, value):
    """A numeric field of the given width and decimals, right-aligned."""
    s = "%.*f" % (decimals, value)
    if s.startswith("-") and float(s) == 0:
        s = s[1:]
    if len(s) > pattern_width:
        raise ValueError("value %r does not fit %d" % (value, pattern_width))
    return " " * (pattern_width - len(s)) + s


def text_field(width, text):
    b = sj(text)[:width]
    return b + b" " * (width - len(b))


def quoted(b):
    return b'"' + b + b'" '


def write(name, lines):
    with open(name, "wb") as f:
        for line in lines:
            f.write((line if isinstance(line, bytes) else sj(line)) + b"\r\n")


def settings_lines(rows):
    return ["".join(num(11, 3, v) for v in row) for row in rows]


# --------------------------------------------------------------------------
# SAMPLE: a sewer line of 300 m, eleven manholes, two intermediate points.

# Items: (kind, format, band, anchor)
ITEMS = [
    (0, "&      &", 1, 2),     # 1 station name / structure code
    (0, "&        &", 0, 0),   # 2 pipe number (written at the distance line)
    (1, "###", 0, 0),          # 3 manhole number
    (1, "####.##", 7, 2),      # 4 cumulative distance
    (1, "####.###", 6, 2),     # 5 ground height (structure: base height)
    (1, "###.###", 0, 0),      # 6 structure height
    (1, "##.###", 0, 0),       # 7 structure width
    (1, "##", 0, 0),           # 8 structure pen
    (1, "###.##", 0, 0),       # 9 manhole depth
    (1, "####.##", 0, 0),      # 10 section distance
    (3, "####.###", 5, 1),     # 11 FH1 invert, upstream side (plan pen code 3)
    (1, "####.###", 5, 3),     # 12 FH2 invert, downstream side
    (1, "##.###", 3, 2),       # 13 pipe diameter
    (1, "##.###", 0, 0),       # 14 pipe wall
    (1, "###.#", 2, 2),        # 15 gradient per mille
    (1, "###.##", 4, 2),       # 16 cover depth
]


def fmt_width(fmt):
    return len(fmt)


def fmt_decimals(fmt):
    return len(fmt) - fmt.index(".") - 1 if "." in fmt else 0


# Named stations: name, distance, ground, FH1, FH2, diameter, wall, gradient,
# manhole number, depth, pipe number.
STATIONS = [
    ("No.0", 0, 12.350, -99, 10.800, 0.250, 0.028, -99, 1, 1.55, ""),
    ("No.1", 30, 12.100, 10.650, 10.630, 0.250, 0.028, 5.0, 2, 1.47, "管1-1"),
    ("No.1+15", 45, 11.950, 10.555, 10.555, 0.250, 0.028, 5.0, -1, 0, "管1-2"),
    ("No.2", 60, 11.800, 10.480, 10.460, 0.250, 0.028, 5.0, 3, 1.34, "管1-3"),
    ("No.3", 90, 11.520, 10.310, 10.290, 0.250, 0.028, 5.0, 4, 1.23, "管1-4"),
    ("No.4", 120, 11.200, 10.140, 10.120, 0.250, 0.028, 5.0, 5, 1.08, "管1-5"),
    ("No.5", 150, 10.950, 9.970, 9.400, 0.250, 0.028, 5.0, 6, 1.55, "管1-6"),
    ("No.6", 180, 10.700, 9.280, 9.260, 0.300, 0.030, 4.0, 7, 1.44, "管2-1"),
    ("No.6+15", 195, 10.620, 9.200, 9.200, 0.300, 0.030, 4.0, -1, 0, "管2-2"),
    ("No.7", 210, 10.480, 9.140, 9.120, 0.300, 0.030, 4.0, 8, 1.36, "管2-3"),
    ("No.8", 240, 10.200, 9.000, 8.980, 0.300, 0.030, 4.0, 9, 1.22, "管2-4"),
    ("No.9", 270, 9.960, 8.860, 8.840, 0.300, 0.030, 4.0, 10, 1.12, "管2-5"),
    ("No.10", 300, 9.750, 8.720, -99, 0.300, 0.030, 4.0, 11, 1.03, "管2-6"),
]

# Structure records after a named station: code, base, height, width, pen
# (base and height of a manhole: from 0.15 m below the lowest invert to the
# ground; "INO" marks the drop of No.5 from FH1 down to FH2).
STRUCTURES = {
    "No.0": [("INR", 10.650, 1.700, 0.900, 2)],
    "No.1": [("BOX", 10.480, 1.620, 0.900, 2)],
    "No.2": [("BOX", 10.310, 1.490, 0.900, 2)],
    "No.3": [("BOX", 10.140, 1.380, 0.900, 2)],
    "No.4": [("BOX", 9.970, 1.230, 0.900, 2)],
    "No.5": [("BOX", 9.250, 1.700, 1.200, 2), ("INO", 9.400, 0.570, 0.000, 4)],
    "No.6": [("BOX", 9.110, 1.590, 0.900, 2)],
    "No.7": [("BOX", 8.970, 1.510, 0.900, 2)],
    "No.8": [("BOX", 8.830, 1.370, 0.900, 2)],
    "No.9": [("BOX", 8.690, 1.270, 0.900, 2)],
    "No.10": [("INL", 8.570, 1.180, 0.900, 2)],
}
# A water main crossing at 225 m, drawn as a "KAN" symbol.
CROSSING = ("KAN", 225, 9.700, 0.150, 0.150, 5)


def station_rows():
    rows = []
    prev_dist = None
    last_fh = None
    for (name, dist, ground, fh1, fh2, dia, wall, grad, mh, depth, pipe) in STATIONS:
        section = 0 if prev_dist is None else dist - prev_dist
        invert = fh2 if fh2 != -99 else fh1
        cover = round(ground - (invert + dia + wall), 2)
        rows.append([name, pipe, mh, dist, ground, 0, 0, 0, depth, section,
                     fh1, fh2, dia, wall, grad, cover])
        last_fh = invert
        for (code, base, height, width, pen) in STRUCTURES.get(name, []):
            rows.append([code, "", 0, dist, base, height, width, pen, 0, -99,
                         last_fh, last_fh, dia, wall, -99, -99])
        if name == "No.7":
            code, cdist, base, height, width, pen = CROSSING
            rows.append([code, "", 0, cdist, base, height, width, pen, 0, -99,
                         last_fh, last_fh, dia, wall, -99, -99])
        prev_dist = dist
    return rows


def station_line(row):
    out = b""
    for (kind, fmt, _, _), value in zip(ITEMS, row):
        if kind == 0:
            out += quoted(text_field(len(fmt), value))
        else:
            out += sj(num(fmt_width(fmt), fmt_decimals(fmt), value) + " ")
    return out


BANDS = [  # width, gap, number pen, number size, caption pen, caption size, captions
    (1.5, 0.3, 2, 120, 1, 100, ("測　点", "", "")),
    (1.0, 0.3, 2, 100, 1, 100, ("勾　配", "(‰)", "")),
    (1.2, 0.3, 2, 100, 1, 100, ("管　径", "(m)", "")),
    (1.5, 0.3, 2, 100, 1, 100, ("土被り", "(m)", "")),
    (1.8, 0.3, 2, 100, 1, 100, ("管底高", "(m)", "")),
    (1.5, 0.3, 2, 100, 1, 100, ("地盤高", "(m)", "")),
    (1.5, 0.3, 2, 100, 1, 100, ("追加距離", "(m)", "")),
    (1.8, 0.3, 2, 100, 1, 100, ("単距離", "(mm)", "")),
]

GROUND_LINES = [
    # pen code, points (distance, height)
    (14, [(0, 12.55), (50, 12.20), (100, 11.80), (150, 11.30), (200, 10.90),
          (250, 10.45), (300, 10.05)]),                       # planned road level
    (-25, [(0, 10.90), (60, 10.60), (120, 10.35), (180, 9.95), (240, 9.55),
           (300, 9.20)]),                                     # groundwater level
    (36, [(0, 8.20), (75, 8.05), (150, 7.80), (225, 7.55), (300, 7.30)]),  # bearing stratum
]

DECORATIONS = [
    # count is len(entries); kind, anchor, pen, size, height, angle, format, entries (value, position, width, text)
    (0, 5, 1, 200, 12.5, 0, "○○処理分区　汚水管渠縦断図", [(0, 30, 0, "")]),
    (1, 5, 3, 80, 0.6, 0, "Q=#.###",
     [(0.004 + 0.002 * k, 15 + 30 * k, 0, "") for k in range(10)]),
    (2, 4, 3, 80, 6.0, 0, "&            &",
     [(0, 105, 0, "市道１号線横断"), (0, 225, 0, "水道管φ150")]),
    (2, 4, 2, 120, 10.0, 0, "&  &", [(0, 0, 0, "起点"), (0, 300, 0, "終点")]),
]


def make_sample():
    rows = station_rows()
    settings = [
        (len(BANDS), len(ITEMS), len(GROUND_LINES)),
        (1, 1, 2),           # plans, bold pen, text pen
        (100, 500, 7.0),     # vertical 1:100, horizontal 1:500, DL = 7.000 m
        (1.5, 0.3, len(DECORATIONS)),
        (4.0, 3.0, 2.0),     # bar to left, name box, start offset
        (65.0, 6.0, 0),      # band length, rise height, SC/bar erase
        (0.5, 2, 2),         # DL ticks every 0.5 m, long ticks and labels every 1 m
        (5.0, 3.0, 0),       # drawing offset, COMMAND 0
        (3, 9, 7.0),         # manhole number item, depth item, leader height
        (10, 1.5, 0.4),      # section distance item, its line depth, pipe number offset
    ]
    lines = ["Tavik DATA  Ver 2.1"] + settings_lines(settings)
    pens = [1, len(rows)]
    for code, points in GROUND_LINES:
        pens += [code, len(points)]
    lines.append("".join(" " + num(4, 0, v) for v in pens))
    lines.append("".join(" " + num(7, 0, k) for k, _, _, _ in ITEMS))
    lines.append("".join(num(4, 0, b) + num(4, 0, a) for _, _, b, a in ITEMS))
    lines += [fmt for _, fmt, _, _ in ITEMS]
    lines.append(" ".join(num(4, 0, v) for v in (11, 12, 13, 14)))
    for (w, g, np_, ns, cp, cs, caps) in BANDS:
        line = sj(num(7, 3, w) + " " + num(7, 3, g) + " ")
        line += sj("".join(num(5, 0, v) + " " for v in (np_, ns, cp, cs)))
        for c in caps:
            line += quoted(sj(c))
        lines.append(line)
    lines += [station_line(r) for r in rows]
    write("SAMPLE.td", lines)

    for g, (_, points) in enumerate(GROUND_LINES, start=1):
        write("SAMPLE.JG%X" % g, [" " + num(9, 3, d) + " " + num(9, 3, h) for d, h in points])

    jk = []
    for (kind, anchor, pen, size, height, angle, fmt, entries) in DECORATIONS:
        head = "".join(" " + num(4, 0, v) for v in (len(entries), kind, anchor, pen))
        head += "".join(" " + num(6, 1, v) for v in (size, height, angle)) + " "
        jk.append(sj(head) + b'"' + sj(fmt) + b'"')
        for (value, position, width, text) in entries:
            body = "".join(" " + num(9, 3, v) for v in (value, position, width)) + "  "
            jk.append(sj(body) + b'"' + sj(text) + b'"')
    write("SAMPLE.JK", jk)


# --------------------------------------------------------------------------
# OLDROAD: a road profile from the older program version: no header line, the
# band lines without width and gap, settings cell (3, 4) holding the extra gap
# below the last band.

def make_oldroad():
    settings = [
        (3, 5, 1),
        (0, 1, 1),
        (100, 1000, 20.0),
        (1.5, 0.5, 1.0),
        (3.0, 3.0, 1.5),
        (45.0, 5.0, 0),
        (0.5, 2, 2),
        (0, 0, 2),
        (0, 0, 0),
        (0, 0, 0),
    ]
    items = [(0, "&      &"), (0, "&      &"), (1, "###"), (1, "#####.##"), (1, "####.###")]
    stations = [
        ("No.0", "", 0, 0, 24.150),
        ("No.1", "", 0, 20, 24.480),
        ("No.2", "", 0, 40, 24.905),
        ("No.2+10", "", 0, 50, 25.020),
        ("No.3", "", 0, 60, 25.310),
        ("No.4", "", 0, 80, 25.760),
        ("No.5", "", 0, 100, 26.040),
        ("No.6", "", 0, 120, 26.500),
    ]
    ground = [(0, 23.90), (30, 24.35), (60, 25.00), (90, 25.55), (120, 26.20)]
    lines = settings_lines(settings)
    lines.append("".join(" " + num(4, 0, v) for v in (1, len(stations), 2, len(ground))))
    lines.append("".join(" " + num(7, 0, k) for k, _ in items))
    placements = [(1, 2), (0, 0), (0, 0), (2, 2), (3, 2)]
    lines.append("".join(num(4, 0, b) + num(4, 0, a) for b, a in placements))
    lines += [fmt for _, fmt in items]
    for caps in (("測　点", "", ""), ("追加距離", "", ""), ("計画高", "", "")):
        line = sj("".join(num(5, 0, v) + " " for v in (2, 100, 1, 100)))
        for c in caps:
            line += quoted(sj(c))
        lines.append(line)
    for (name, note, mh, dist, height) in stations:
        line = quoted(text_field(8, name)) + quoted(text_field(8, note))
        line += sj(num(3, 0, mh) + " " + num(8, 2, dist) + " " + num(8, 3, height) + " ")
        lines.append(line)
    write("OLDROAD.td", lines)
    write("OLDROAD.JG1", [" " + num(9, 3, d) + " " + num(9, 3, h) for d, h in ground])


if __name__ == "__main__":
    make_sample()
    make_oldroad()

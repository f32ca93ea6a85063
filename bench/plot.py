#!/usr/bin/env python3
"""Draws the ratio tables of a benchmark run as an SVG: each ratio against size, one panel per table.

    bench/plot.py OUTPUT [SVG]     OUTPUT is what `bench/report` printed (- for standard input);
                                   the SVG goes to SVG, or to standard output

A ratio table is the block that a benchmark program prints after its runs: a
line starting "Ratio of time", a line of column labels, then one row per
operation and size, `op n ratio ratio ...`, the columns right-aligned in equal
widths. Every table with an operation measured at two sizes or more gets a
panel: one line per operation and column, the size on a logarithmic axis, the
ratio on a linear one, 1.00 (as fast) drawn across. Standard library only.
"""

import math
import re
import sys
from html import escape

COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2",
           "#7f7f7f", "#bcbd22", "#393b79", "#637939", "#843c39", "#7b4173"]
DASHES = ["", "6,3", "2,2", "8,3,2,3"]
ROW = re.compile(r"^(\S+)\s+(\d+)((?:\s+-?\d+\.\d+)+)\s*$")


def read_tables(lines):
    """The ratio tables in `lines`: (heading, program, labels, {op: [(n, [ratios])]})."""
    tables = []
    program = ""
    i = 0
    while i < len(lines):
        line = lines[i].rstrip("\n")
        if line.startswith("=== "):
            program = line[4:].strip()
        if not line.startswith("Ratio of time") or i + 1 >= len(lines):
            i += 1
            continue
        heading = line.rstrip(":")
        header = lines[i + 1].rstrip("\n")
        rows = {}
        labels = None
        i += 2
        while i < len(lines):
            m = ROW.match(lines[i].rstrip("\n"))
            if not m:
                break
            row = lines[i].rstrip("\n")
            ratios = [float(x) for x in m.group(3).split()]
            if labels is None:
                # The label columns have the widths of the ratio columns, which end the row.
                width = (len(row) - m.end(2)) // len(ratios)
                start = len(header) - width * len(ratios)
                labels = [header[start + k * width:start + (k + 1) * width].strip() for k in range(len(ratios))]
            rows.setdefault(m.group(1), []).append((int(m.group(2)), ratios))
            i += 1
        if labels and any(len(v) > 1 for v in rows.values()):
            tables.append((heading, program, labels, rows))
    return tables


def nice_step(span):
    """A step of 1, 2 or 5 times a power of ten that cuts `span` into 4 to 10 parts."""
    raw = span / 6
    power = 10 ** math.floor(math.log10(raw))
    for f in (1, 2, 5, 10):
        if f * power >= raw:
            return f * power
    return 10 * power


def size_label(n):
    for div, suffix in ((10**6, "M"), (10**3, "k")):
        if n >= div and n % div == 0:
            return f"{n // div}{suffix}"
    if n >= 1024 and n & (n - 1) == 0:
        return f"2^{n.bit_length() - 1}"
    return str(n)


def panel(table, top, width):
    """The SVG elements of one panel whose top edge is at `top`, and its height."""
    heading, program, labels, rows = table
    ops = [op for op, v in rows.items() if len(v) > 1]
    series = [(op, k) for op in ops for k in range(len(labels))]
    left, plot_w, legend_w = 60, width - 60 - 250, 240
    legend_h = 16 * len(series) + 10
    plot_h = max(200, legend_h)
    title_h = 38
    out = []
    sizes = sorted({n for op in ops for n, _ in rows[op]})
    values = [r[k] for op in ops for _, r in rows[op] for k in range(len(labels))]
    lo_n, hi_n = sizes[0], sizes[-1]
    y_max = max(max(values) * 1.05, 1.1)
    step = nice_step(y_max)
    y_max = math.ceil(y_max / step) * step
    y0 = top + title_h

    def x_of(n):
        if hi_n == lo_n:
            return left + plot_w / 2
        return left + plot_w * (math.log(n) - math.log(lo_n)) / (math.log(hi_n) - math.log(lo_n))

    def y_of(r):
        return y0 + plot_h * (1 - r / y_max)

    name = f"{program}: " if program else ""
    out.append(f'<text x="{left}" y="{top + 16}" class="title">{escape(name + heading)}</text>')
    out.append(f'<text x="{left}" y="{top + 31}" class="note">ratio of times against size '
               f'(log scale); below the dashed line at 1 the runtime is faster</text>')
    out.append(f'<rect x="{left}" y="{y0}" width="{plot_w}" height="{plot_h}" class="frame"/>')
    tick = 0.0
    while tick <= y_max + 1e-9:
        y = y_of(tick)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" class="grid"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" class="ytick">{tick:g}</text>')
        tick += step
    y1 = y_of(1.0)
    out.append(f'<line x1="{left}" y1="{y1:.1f}" x2="{left + plot_w}" y2="{y1:.1f}" class="one"/>')
    for n in sizes:
        x = x_of(n)
        out.append(f'<line x1="{x:.1f}" y1="{y0 + plot_h}" x2="{x:.1f}" y2="{y0 + plot_h + 4}" class="frame"/>')
        out.append(f'<text x="{x:.1f}" y="{y0 + plot_h + 16}" class="xtick">{size_label(n)}</text>')
    for idx, (op, k) in enumerate(series):
        colour = COLOURS[ops.index(op) % len(COLOURS)]
        dash = DASHES[k % len(DASHES)]
        dash_attr = f' stroke-dasharray="{dash}"' if dash else ""
        points = " ".join(f"{x_of(n):.1f},{y_of(r[k]):.1f}" for n, r in sorted(rows[op]))
        label = f"{op} / {labels[k].lstrip('/')}" if len(labels) > 1 else op
        out.append(f'<polyline points="{points}" stroke="{colour}"{dash_attr} class="series">'
                   f'<title>{escape(label)}</title></polyline>')
        for n, r in sorted(rows[op]):
            out.append(f'<circle cx="{x_of(n):.1f}" cy="{y_of(r[k]):.1f}" r="2.2" fill="{colour}"/>')
        ly = y0 + 8 + 16 * idx
        lx = left + plot_w + 14
        out.append(f'<line x1="{lx}" y1="{ly}" x2="{lx + 24}" y2="{ly}" stroke="{colour}"{dash_attr} '
                   f'class="series"/>')
        out.append(f'<text x="{lx + 30}" y="{ly + 4}" class="legend">{escape(label)}</text>')
    return out, title_h + plot_h + 30


def svg(tables, width=900):
    parts = []
    top = 10
    for t in tables:
        elements, height = panel(t, top, width)
        parts.extend(elements)
        top += height + 16
    style = (
        "text{font-family:sans-serif;fill:#222}.title{font-size:13px;font-weight:bold}"
        ".note{font-size:11px;fill:#555}.ytick{font-size:10px;text-anchor:end}"
        ".xtick{font-size:10px;text-anchor:middle}.legend{font-size:11px}"
        ".frame{fill:none;stroke:#444;stroke-width:1}.grid{stroke:#ddd;stroke-width:1}"
        ".one{stroke:#000;stroke-width:1.2;stroke-dasharray:5,4}"
        ".series{fill:none;stroke-width:1.8}"
    )
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{top}" '
            f'viewBox="0 0 {width} {top}">\n<style>{style}</style>\n'
            f'<rect width="{width}" height="{top}" fill="#fff"/>\n' + "\n".join(parts) + "\n</svg>\n")


def main(argv):
    if len(argv) < 2 or len(argv) > 3:
        sys.stderr.write("usage: bench/plot.py OUTPUT [SVG]\n")
        return 2
    if argv[1] == "-":
        lines = sys.stdin.readlines()
    else:
        with open(argv[1], encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    tables = read_tables(lines)
    if not tables:
        sys.stderr.write(f"bench/plot.py: no ratio table across sizes in {argv[1]}\n")
        return 1
    text = svg(tables)
    if len(argv) == 3:
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks a screenshot of the reader under Wine: the first line of its text
box (light text on the box's own dark colour) ends at the left, i.e. the
leftmost glyph of that line is its full stop, a small dot. Tk on Windows
lays out each run left to right, so without the pre-reordered display copy
the stop stands at the right end and an Arabic letter or a guillemet is
leftmost.

    stop_at_left.py SCREENSHOT.png

Exit 0 when it holds, 1 with the reason when it does not."""
import subprocess
import sys
from collections import Counter


def load(png):
    size = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height", "-of", "csv=p=0", png],
        capture_output=True, text=True, check=True).stdout.strip()
    w, h = map(int, size.split(","))
    grey = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
        capture_output=True, check=True).stdout
    return w, h, grey


def main(png):
    sw, sh, px = load(png)
    at = lambda x, y: px[y * sw + x]
    # The window: everything that is not the screen's own background.
    root = at(sw - 1, sh - 1)
    xs = [x for x in range(0, sw, 2) if any(at(x, y) != root for y in range(0, sh, 8))]
    ys = [y for y in range(0, sh, 2) if any(at(x, y) != root for x in range(0, sw, 8))]
    if not xs or not ys:
        return "no window in the screenshot"
    wx0, wx1, wy0, wy1 = xs[0], xs[-1], ys[0], ys[-1]
    width = wx1 - wx0
    row = lambda y: px[y * sw + wx0: y * sw + wx1 + 1]
    counts = Counter()
    for y in range(wy0, wy1, 2):
        counts.update(row(y))
    # The box: the large area of one colour that stops short of the
    # window's edges (the page's own background reaches them).
    box = None
    for colour, _ in counts.most_common(4):
        if colour == root:
            continue
        top = next((y for y in range(wy0, wy1) if row(y).count(colour) > width // 2), None)
        if top is None:
            continue
        r = row(top)
        left = wx0 + r.index(colour)
        right = wx0 + len(r) - 1 - r[::-1].index(colour)
        if left > wx0 + 8 and right < wx1 - 8:
            box = (colour, top, left, right)
            break
    if box is None:
        return "no text box found"
    field, top, left, right = box
    inside = range(left + 3, right - 3)
    ink = lambda x, y: abs(at(x, y) - field) > 80
    y = top + 1
    while y < top + 80 and not any(ink(x, y) for x in inside):
        y += 1
    first = y
    # The line ends at the first rows without ink (a hamza stands apart
    # from its letter by a row or two).
    last, blank = y, 0
    while y < wy1 and blank < 4:
        if any(ink(x, y) for x in inside):
            last, blank = y, 0
        else:
            blank += 1
        y += 1
    if not any(ink(x, first) for x in inside):
        return "the box shows no text"
    band = range(first, last + 1)
    cols = [x for x in inside if any(ink(x, yy) for yy in band)]
    x0 = x1 = cols[0]
    while x1 + 1 in cols:
        x1 += 1
    rows = [yy for yy in band if any(ink(x, yy) for x in range(x0, x1 + 1))]
    w, h = x1 - x0 + 1, rows[-1] - rows[0] + 1
    print(f"box at x {left}-{right}, first line y {first}-{last}, "
          f"leftmost glyph {w}x{h} at x {x0} (the line's ink ends at x {cols[-1]})")
    if w > 6 or h > 6:
        return f"the leftmost glyph of the first line is {w}x{h} px, not a full stop"
    return None


if __name__ == "__main__":
    problem = main(sys.argv[1])
    if problem:
        print(problem)
        sys.exit(1)

"""The text object's two glyph sheets, show/data/fontv3-1.png and
show/data/fontv3-2.png, drawn from a bitmap font of our own (the sheets are
written by make_show_textures.py with the other show textures).

Each sheet is a 4 x 4 grid of square cells, top row first. With g = character
code - 97 (the letter a), glyph g sits in row g // 8 of the combined alphabet
and column g % 8: columns 0 to 3 on the first sheet, 4 to 7 on the second.
So the first sheet holds a b c d / i j k l / q r s t / y z { | and the second
e f g h / m n o p / u v w x / } ~ and two empty cells (codes 127 and 128).

Glyphs are white with an alpha channel, so the text colour tints them. The
text object draws a glyph as a one-unit quad over its whole cell and moves
on by 0.6 of a cell, so each glyph is kept narrow and centred.
"""

CELL = 64          # pixels per cell side
DOT = 6            # pixels per font dot
GLYPH_LEFT = 17    # where the 5-dot-wide glyph starts in its cell
GLYPH_TOP = 5      # where dot row 0 starts; row 6 is the baseline row

# 5 x 9 dots: rows 0 and 1 ascenders, 2 to 6 the x-height, 7 and 8 descenders.
GLYPHS = {
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."],
    "b": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####.", ".....", "....."],
    "c": [".....", ".....", ".####", "#....", "#....", "#....", ".####", ".....", "....."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".####", ".....", "....."],
    "f": ["..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#...", ".....", "....."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "h": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "j": ["...#.", ".....", "..##.", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", ".....", "....."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "q": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#...", "..##.", ".....", "....."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", ".....", "....."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", ".....", "....."],
    "w": [".....", ".....", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."],
    "y": [".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "z": [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", ".....", "....."],
    "{": ["...##", "..#..", "..#..", ".#...", "..#..", "..#..", "...##", ".....", "....."],
    "|": ["..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "}": ["##...", "..#..", "..#..", "...#.", "..#..", "..#..", "##...", ".....", "....."],
    "~": [".....", ".....", ".....", ".#..#", "#.##.", ".....", ".....", ".....", "....."],
}


def glyph_at(sheet, row, column):
    """The character drawn in a cell of a sheet, or None for an empty cell."""
    code = 97 + 8 * row + 4 * sheet + column
    return chr(code) if chr(code) in GLYPHS else None


def sheet_pixels(sheet):
    """Rows, top first, of (r, g, b, a) for one whole sheet."""
    side = 4 * CELL
    alpha = [[0] * side for _ in range(side)]
    for row in range(4):
        for column in range(4):
            character = glyph_at(sheet, row, column)
            if character is None:
                continue
            for dot_row, line in enumerate(GLYPHS[character]):
                for dot_column, dot in enumerate(line):
                    if dot != "#":
                        continue
                    top = row * CELL + GLYPH_TOP + dot_row * DOT
                    left = column * CELL + GLYPH_LEFT + dot_column * DOT
                    for y in range(top, top + DOT):
                        for x in range(left, left + DOT):
                            alpha[y][x] = 255
    return [[(255, 255, 255, a) for a in line] for line in alpha]

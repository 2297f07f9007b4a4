"""The conversion of a program's input into FreeFEM's data (bench/scale/scale.py): the single that the
program reads from each decimal, and the lists as the program takes them."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "scale"))
import scale  # noqa: E402

# 1 + 2^-24 lies halfway between the singles 1 and 1 + 2^-23.
HALFWAY = "1.000000059604644775390625"


class NearestSingle(unittest.TestCase):
    def test_decimals(self):
        cases = [
            ("0.1", 13421773 * 2.0 ** -27),       # 0.1 * 2^27 = 13421772.8, rounded up
            ("-0.75", -0.75),                     # exact
            (HALFWAY, 1.0),                       # a tie goes to the even significand
            (HALFWAY + "1", 1.0 + 2.0 ** -23),    # just above the tie, though its double is the tie
            ("0.99999997", 1.0 - 2.0 ** -24),     # between 1 - 2^-24 = 0.9999999404 and 1, nearer the first
            ("0", 0.0),
            ("1e-45", 2.0 ** -149),               # the smallest subnormal single, 1.4e-45, is the nearest
        ]
        for text, single in cases:
            with self.subTest(text=text):
                self.assertEqual(scale.nearest_single(text), single)


class ReadProblem(unittest.TestCase):
    def read(self, program, text):
        with tempfile.NamedTemporaryFile("w", suffix=".in", delete=False) as f:
            f.write(text)
        try:
            return scale.read_problem(program, f.name)
        finally:
            os.unlink(f.name)

    def test_lists_end_at_the_repeated_line(self):
        coordinates, elements, fixed = self.read(
            "satmag", "0 0\n1 0\n0 1\n0 1\n1 2 3 0.5 1\n1 2 3 0.5 1\n1 0\n2 0.25\n3 1\n3 1\n")
        self.assertEqual(coordinates, [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)])
        self.assertEqual(elements, [([1, 2, 3], 0.5, 1)])
        self.assertEqual(fixed, {1: 0.0, 2: 0.25, 3: 1.0})

    def test_six_node_triangles_only(self):
        text = "0 0\n1 0\n0 1\n0 1\n3 1 1 2 3\n3 1 1 2 3\n1 0\n"
        with self.assertRaises(SystemExit):
            self.read("hiorder", text)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The function-length scanner finds each definition once and counts its body lines."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_function_length as check  # noqa: E402


def body(lines):
    return '\n'.join(f'  x += {k};' for k in range(lines))


# (case, source, expected [(line, name, body lines)])
CASES = [
    ('free function', 'int F() {\n' + body(3) + '\n}\n', [(1, 'F', 3)]),
    ('member with braces in literals and comments',
     'void TA::B() {\n  s = "{{"; // }\n  c = \'}\';\n  /* { */\n  r = R"x({)x";\n}\n', [(1, 'TA::B', 4)]),
    ('lambda and local class count towards the outer function',
     'void F() {\n  auto l = [] {\n' + body(2) + '\n  };\n  struct S {\n    void G() {}\n  };\n}\n', [(1, 'F', 7)]),
    ('initialiser list with brace initialisers',
     'TA::TA() : FX{1}, FY(2), FZ{\n  3} {\n' + body(2) + '\n}\n', [(2, 'TA::TA', 2)]),
    ('inline members in a class in a namespace',
     'namespace N {\nclass TA : public TB {\npublic:\n  int A() const { return 1; }\n  void B() {\n' + body(2) +
     '\n  }\n};\n} // namespace N\n', [(4, 'A', 0), (5, 'B', 2)]),
    ('tables, enums and control words are no functions',
     'enum class E { A, B };\nstatic const int T[] = {\n  1,\n  2};\n#define M(x) { x }\nvoid F() {\n  if (a) {\n  }\n}\n',
     [(6, 'F', 2)]),
    ('operator and destructor', 'bool operator==(A a, A b) {\n  return 1;\n}\nTA::~TA() {\n}\n',
     [(1, 'operator==', 1), (4, 'TA::~TA', 0)]),
]


class FunctionLengthTest(unittest.TestCase):
    def test_cases(self):
        for name, source, expected in CASES:
            with self.subTest(name):
                self.assertEqual(list(check.scan(source)), expected)

    def test_limit_reports_only_longer_bodies(self):
        source = 'void A() {\n' + body(60) + '\n}\nvoid B() {\n' + body(61) + '\n}\n'
        long_ones = [f for f in check.scan(source) if f[2] > 60]
        self.assertEqual(long_ones, [(63, 'B', 61)])


if __name__ == '__main__':
    unittest.main()

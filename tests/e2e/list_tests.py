#!/usr/bin/env python3
"""Lists the test methods of end-to-end test modules as Class.method, one a
line, read from the source alone (nothing is imported or run), so that CMake
gives each its own CTest test and a long module spreads over the cores.

    list_tests.py MODULE.py

A method marked @reads_the_clock (harness.py), or a method of a class so
marked, is listed as "Class.method dates": its outcome can depend on the
date and time of the PC's clock, and the test command runs it again under a
faked clock at dates that matter.

A class counts when it derives, in the same module, from unittest.TestCase;
it has the test_ methods of its own and of the module's classes it derives
from.  Names the module cannot resolve this way are listed as the module
alone (the whole module is then one test).
"""
import ast
import sys

CLOCK_MARK = "reads_the_clock"


def marked(node):
    """Whether a class or function carries the clock mark as a decorator."""
    for d in node.decorator_list:
        name = d.attr if isinstance(d, ast.Attribute) else getattr(d, "id", None)
        if name == CLOCK_MARK:
            return True
    return False


def test_methods(path):
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def base_names(node):
        names = []
        for base in node.bases:
            if isinstance(base, ast.Attribute):
                names.append(base.attr)
            elif isinstance(base, ast.Name):
                names.append(base.id)
        return names

    def is_test_case(name, seen=()):
        if name == "TestCase":
            return True
        node = classes.get(name)
        if node is None or name in seen:
            return False
        return any(is_test_case(b, seen + (name,)) for b in base_names(node))

    def methods(name, seen=()):
        """(method, reads the clock) pairs; a marked class marks all it has."""
        node = classes.get(name)
        if node is None or name in seen:
            return []
        own = [(f.name, marked(f) or marked(node)) for f in node.body
               if isinstance(f, ast.FunctionDef) and f.name.startswith("test")]
        own_names = {m for m, _ in own}
        inherited = [(m, clock or marked(node))
                     for b in base_names(node) for m, clock in methods(b, seen + (name,))]
        return own + [(m, clock) for m, clock in inherited if m not in own_names]

    listed = []
    for name in classes:
        if is_test_case(name):
            for method, clock in dict(methods(name)).items():
                listed.append(f"{name}.{method}" + (" dates" if clock else ""))
    return listed


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: list_tests.py MODULE.py")
    for name in test_methods(sys.argv[1]):
        print(name)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Loads a drawing with ezdxf, audits it and prints a JSON summary of the
engine's drawing-resident objects: the audit's errors, the CLASS record of
their type and, for every object of the type, its groups after the subclass
marker as [code, value] pairs.

usage: vl_objects.py IN.dxf
"""
import json
import sys

import ezdxf

TYPE = "VLO - VL - X"


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    out = {"audit_errors": [str(e.message) for e in auditor.errors], "class": None, "objects": []}
    for c in doc.classes:
        if c.dxf.name == TYPE:
            out["class"] = [c.dxf.name, c.dxf.cpp_class_name, c.dxf.app_name]
    for obj in doc.objects:
        if obj.dxftype() != TYPE:
            continue
        tags = obj.xtags.subclasses[-1]
        out["objects"].append([[t.code, t.value if not isinstance(t.value, float) else round(t.value, 9)] for t in tags])
    json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

"""Shared by the batch checks: drawings made with the console itself, the
batch run and its lines read back."""
import json
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "rename_layer.lsp")
BROKEN = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n"


def make_drawing(console, path, lines_on_old, lines_on_other=1):
    """A drawing with `lines_on_old` lines on layer OLD and others on 0."""
    forms = ["(entmake '((0 . \"LAYER\") (100 . \"AcDbSymbolTableRecord\") (100 . \"AcDbLayerTableRecord\")"
             " (2 . \"OLD\") (70 . 0) (62 . 1)))"]
    for i in range(lines_on_old):
        forms.append("(entmake '((0 . \"LINE\") (8 . \"OLD\") (10 %d 0 0) (11 %d 5 0)))" % (i, i))
    for i in range(lines_on_other):
        forms.append("(entmake '((0 . \"CIRCLE\") (8 . \"0\") (10 %d 0 0) (40 . 1.0)))" % i)
    # Run from this folder: the console loads start-up files from its
    # current folder, and the checks plant some among the drawings.
    done = subprocess.run([console, "-e", "(progn " + " ".join(forms) + " (princ))",
                          "--save", path], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60,
                          cwd=HERE)
    if done.returncode != 0:
        raise SystemExit("making %s failed: %s %s" % (path, done.stdout, done.stderr))


def make_set(console, folder):
    """The drawings of the checks: four good ones, one the program fails on,
    one broken file. Answers {name: lines on OLD}."""
    os.makedirs(folder, exist_ok=True)
    counts = {"a.dxf": 2, "b.dxf": 3, "c.dxf": 0, "d.dxf": 5, "bad.dxf": 1}
    for name, n in counts.items():
        make_drawing(console, os.path.join(folder, name), n)
    with open(os.path.join(folder, "broken.dxf"), "w") as f:
        f.write(BROKEN)
    return counts


def copy_set(src, dst):
    shutil.copytree(src, dst)


def run_batch(console, args, cwd, env=None, timeout=120):
    done = subprocess.run([console, "batch", *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout, cwd=cwd, env=env)
    lines = [json.loads(ln) for ln in done.stdout.splitlines() if ln.strip()]
    return done, {os.path.basename(ln["file"]): ln for ln in lines}, lines


def layer_count(console, drawing, layer):
    """Entities on `layer` in the drawing, as the console reads it."""
    done = subprocess.run([console, drawing, "-e", "(if (setq s (ssget \"X\" '((8 . \"%s\")))) (sslength s) 0)" % layer],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60, cwd=HERE)
    return int(done.stdout.strip().splitlines()[-1])


def comparable(line):
    """A result line without what differs from run to run or folder to folder."""
    out = {k: v for k, v in line.items() if k not in ("seconds",)}
    out["file"] = os.path.basename(line["file"])
    if out.get("saved_to"):
        out["saved_to"] = os.path.basename(out["saved_to"])
    err = out.get("error")
    if err and err.get("file"):
        err = dict(err)
        err["file"] = os.path.basename(err["file"])
        if err.get("message"):
            err["message"] = err["message"].replace(os.path.dirname(line["file"]) + "/", "")
        out["error"] = err
    return out

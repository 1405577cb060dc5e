#!/usr/bin/env python3
"""b64pdf-cli on PDFs inside layers of Base64 text (nested_sources.py): each source gives its
documents byte for byte, every one of them in order with --all, each listed where its outermost
Base64 text begins, under the name its own layer writes before it; a source deeper than the
layers looked into ends cleanly without a document.

usage: nested_check.py B64PDF_CLI"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nested_sources  # noqa: E402

CLI = sys.argv[1]
results = {"passed": 0, "failed": 0}


def check(ok, name, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))


def run(source_path, *options):
    r = subprocess.run([CLI, *options, source_path], capture_output=True)
    # A signal (a crash) shows as a negative status.
    return r, "exit %d, %s" % (r.returncode, r.stderr.decode(errors="replace").strip())


def fresh_dir(work, name):
    path = os.path.join(work, name)
    os.mkdir(path)
    return path


def read_all(directory):
    contents = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as f:
            contents[name] = f.read()
    return contents


def documents_found(work, label, path, documents):
    r, detail = run(path, "-o", "-")
    check(r.returncode == 0 and r.stdout == documents[0].pdf, label + ": -o -",
          "%s, %d bytes, expected %d" % (detail, len(r.stdout), len(documents[0].pdf)))

    out = fresh_dir(work, "all")
    r, detail = run(path, "--all", "-d", out)
    got = []
    for written in r.stdout.decode().splitlines():
        with open(written, "rb") as f:
            got.append(f.read())
    check(r.returncode == 0 and got == [d.pdf for d in documents], label + ": --all",
          "%s, sizes %r, expected %r" % (detail, [len(g) for g in got],
                                         [len(d.pdf) for d in documents]))

    r, detail = run(path, "--list")
    rows = [line.split(" ") for line in r.stdout.decode().splitlines()]
    expected = [[str(i), str(len(d.pdf)), str(d.offset), d.name or "-"]
                for i, d in enumerate(documents, 1)]
    check(r.returncode == 0 and rows == expected, label + ": --list",
          "%s, %r, expected %r" % (detail, rows, expected))

    out = fresh_dir(work, "named")
    r, detail = run(path, "--all", "-n", "-d", out)
    got = read_all(out)
    named = {d.name: d.pdf for d in documents if d.name}
    # Documents without a name of their own get the time-stamped one.
    unnamed = sorted(d.pdf for d in documents if not d.name)
    ok = (r.returncode == 0 and all(got.get(n) == p for n, p in named.items())
          and sorted(p for n, p in got.items() if n not in named) == unnamed)
    check(ok, label + ": -n", "%s, %r, expected %r" % (detail, sorted(got), sorted(named)))


def nothing_found(work, label, path):
    out = os.path.join(work, "out.pdf")
    r, detail = run(path, "-o", out)
    check(r.returncode == 1 and b"No PDF document found" in r.stderr and not os.path.exists(out),
          label + ": -o ends without a document", detail)
    r, detail = run(path, "--list")
    check(r.returncode == 1 and r.stdout == b"", label + ": --list lists none", detail)


def main():
    for source in nested_sources.sources():
        # The builder, checked by Python's own reading of the layers.
        try:
            unwrapped = source.unwrap(source.content)
        except Exception as e:  # any failure to read the layers back is the builder's fault
            unwrapped = repr(e)
        expected = [(d.name, d.pdf) for d in source.documents]
        check(unwrapped == expected, source.label + ": built as meant",
              "Python reads %r" % (unwrapped if isinstance(unwrapped, str) else
                                   [(n, len(p)) for n, p in unwrapped]))
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, source.file)
            with open(path, "wb") as f:
                f.write(source.content)
            if source.too_deep:
                nothing_found(work, source.label, path)
            else:
                documents_found(work, source.label, path, source.documents)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

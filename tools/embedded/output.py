"""Writing made files into their folder, or checking that the folder holds exactly them."""

import os


def write_or_check(files, out_dir, check, what):
    """Writes the built files into out_dir, or with `check` compares them with what is there and
    writes nothing; returns the exit status."""
    if check:
        stale = []
        for name, data in files.items():
            path = os.path.join(out_dir, name)
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print("differs from a fresh build:", ", ".join(stale))
            return 1
        print(f"{what} are up to date")
        return 0

    os.makedirs(out_dir, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")
    return 0

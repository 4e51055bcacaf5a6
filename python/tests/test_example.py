"""The worked example finds the benchmark's template where the benchmark put it."""
import csv
import os
import runpy
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("GAMATCH_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BENCHMARK = SOURCE / "data" / "benchmark"


def example():
    """The example's main function, loaded as a file is run, without its command line."""
    pytest.importorskip("PIL")
    return runpy.run_path(str(SOURCE / "examples" / "find_in_photo.py"))["main"]


def truth(case):
    with open(BENCHMARK / "truths.csv", newline="") as file:
        return next(row for row in csv.DictReader(file) if row["case"] == case)


@pytest.mark.parametrize("case", ["coffee_bright", "chelsea_clean"])
def test_example_prints_the_template_present_at_its_true_centre(capsys, case):
    known = truth(case)
    example()([BENCHMARK / known["picture"], BENCHMARK / known["template"]], seed=1)
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("seed 1 (repeat with seed=1)")
    verdict, _, place = lines[1].partition("; centre at ")
    assert verdict.startswith("1: present")
    centre = [float(v) for v in place.split(";")[0].split(",")]
    assert centre == pytest.approx([float(known["centre_x"]), float(known["centre_y"])], abs=1.5)


def test_example_reads_colour_and_alpha_photographs(tmp_path, capsys):
    from PIL import Image

    picture = Image.open(BENCHMARK / "pictures" / "chelsea.png").convert("RGB")
    picture.save(tmp_path / "picture.jpg", quality=95)
    piece = picture.crop((300, 100, 340, 140)).convert("LA")
    piece.save(tmp_path / "template.png")
    example()([tmp_path / "picture.jpg", tmp_path / "template.png", "2"], seed=2)
    lines = capsys.readouterr().out.splitlines()
    assert lines[1].startswith("1: present") and "centre at 320.0, 120.0" in lines[1]
    assert lines[2].startswith("2: ")

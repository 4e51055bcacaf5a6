"""The module is headless: it links no widgets."""
import subprocess

import gamatch


def test_module_links_no_qt_widgets():
    libraries = subprocess.run(["ldd", gamatch.__file__], capture_output=True, text=True, check=True).stdout
    assert "libQt6Gui" in libraries
    assert "libQt6Widgets" not in libraries

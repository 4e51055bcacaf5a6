// A new folder under /tmp for one test's files, removed with all it holds
// when the test ends.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <stdlib.h>

class ScratchFolder {
public:
    ScratchFolder()
    {
        char name[] = "/tmp/gamatch-test-XXXXXX";
        if (mkdtemp(name) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        folder = name;
    }
    ~ScratchFolder() { std::system(("rm -rf '" + folder + "'").c_str()); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string path(const std::string &name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// The Python face of the search: NumPy arrays in, the instances found out.
#include "ArrayImage.h"
#include "ArraySearch.h"
#include "KeywordOptions.h"
#include "Placement.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace py = pybind11;

namespace {

constexpr const char *InstanceFields = "x y centre_x centre_y scale angle fitness present confidence rank";

// What search() returns; the instances are gamatch.Instance tuples.
struct SearchResult {
    py::list instances;
    std::uint32_t seed = 0;
    std::int64_t evaluations = 0;
    int generations = 0;
    int restarts = 0;
    std::string json;
};

py::object instanceOf(const py::object &instanceType, const SearchAnswer &answer, int rank, int width, int height)
{
    const Placement p = placementOf(answer.placement, width, height);
    py::object present = py::none();
    py::object confidence = py::none();
    if (answer.presence) {
        present = py::bool_(answer.presence->present);
        confidence = py::float_(answer.presence->confidence);
    }
    return instanceType(p.x, p.y, p.centreX, p.centreY, p.scale, p.angle, answer.fitness, present, confidence, rank);
}

SearchResult search(const py::object &picture, const py::object &templ, const py::kwargs &options)
{
    const CliOptions parsed = searchOptions(options);
    const QImage pictureImage = imageFromArray(picture, "picture", ImageRole::Picture);
    const QImage templateImage = imageFromArray(templ, "template", ImageRole::Template);
    const ArraySearchResult found = searchArrays(pictureImage, templateImage, parsed);

    const py::object instanceType = py::module_::import("gamatch").attr("Instance");
    SearchResult result;
    for (std::size_t i = 0; i < found.instances.size(); ++i)
        result.instances.append(instanceOf(instanceType, found.instances[i], static_cast<int>(i) + 1,
                                           found.templateWidth, found.templateHeight));
    result.seed = found.record.seed;
    result.evaluations = found.record.evaluations.value_or(0);
    result.generations = found.record.generations;
    result.restarts = found.restartsMade;
    result.json = found.json;
    return result;
}

std::string keywordList()
{
    std::string list;
    for (const std::string_view keyword : searchKeywords())
        list += (list.empty() ? "" : ", ") + std::string(keyword);
    return list;
}

} // namespace

PYBIND11_MODULE(gamatch, module)
{
    module.doc() = "Finds a template in a picture: NumPy arrays in, the instances found out.";

    py::object instance = py::module_::import("collections").attr("namedtuple")("Instance", InstanceFields);
    instance.attr("__module__") = "gamatch";
    instance.attr("__doc__") =
        "One placement of the template, best first (rank 1). x, y: the shift of the template's top-left corner "
        "before it turns and scales about its centre, which lands at centre_x, centre_y; scale: a factor; angle: "
        "signed degrees, clockwise on the screen; fitness: 0 to 1; present and confidence: whether the template is "
        "there and how sure, None for the exact search, which does not judge it.";
    module.attr("Instance") = instance;

    py::class_<SearchResult>(module, "SearchResult", "One search: its instances and what repeats it.")
        .def_readonly("instances", &SearchResult::instances, "gamatch.Instance tuples, best first")
        .def_readonly("seed", &SearchResult::seed, "the seed; seed=this repeats the search")
        .def_readonly("evaluations", &SearchResult::evaluations, "fitness evaluations the search made")
        .def_readonly("generations", &SearchResult::generations, "generations run, by all its populations")
        .def_readonly("restarts", &SearchResult::restarts, "restarts made after stalls")
        .def(
            "json", [](const SearchResult &result) { return py::module_::import("json").attr("loads")(result.json); },
            "the summary gamatch-cli --json prints for the same run, as a dict")
        .def("__repr__", [](const SearchResult &result) {
            return "<gamatch.SearchResult seed=" + std::to_string(result.seed) + ", "
                + std::to_string(py::len(result.instances)) + " instance(s)>";
        });

    const std::string options = "Options, as keywords named like gamatch-cli's options: " + keywordList() + ".";
    module.def("search", &search, py::arg("picture"), py::arg("template"),
               ("Searches `picture` for `template`, NumPy arrays of uint8 or uint16, H x W gray or H x W x 3 (RGB) "
                "or x 4 (RGBA) colour. "
                + options + " Raises TypeError for a bad array or keyword and ValueError for a refused value or "
                            "combination.")
                   .c_str());
    module.def(
        "find",
        [](const py::object &picture, const py::object &templ, const py::kwargs &options) {
            return search(picture, templ, options).instances;
        },
        py::arg("picture"), py::arg("template"),
        ("The gamatch.Instance tuples search() finds, best first. "
         + options)
            .c_str());
    module.def(
        "gray", [](const py::object &image) { return grayLevels(imageFromArray(image, "image", ImageRole::Picture)); },
        py::arg("image"),
        "The gray levels the search reads from an image array, 0 black to 255 white: round((R + G + B) / 3) of its "
        "8-bit channels.");
}

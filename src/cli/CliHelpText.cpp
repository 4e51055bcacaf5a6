// The --help page: the option list is made from the option table; the
// paragraphs around it are written here.
#include "CliOptionTable.h"
#include "CliOptions.h"
#include "JobMemory.h"

#include "ImageFile.h"
#include "ImgHolder.h"
#include "TiffHeaderScan.h"

namespace {

// Builds the help page as one string, with fixed prose around two generated parts. The option list
// is laid out in two columns from the rows of the option table, in table order, and the image
// paragraph takes its limits from the constants it names. Nothing is printed here; the caller
// receives the text.
constexpr std::string_view Indent = "  ";
// Where the help column starts; a longer name and value push their first
// line of help two spaces past it.
constexpr std::size_t HelpColumn = 24;

std::string optionLines(const CliOptionRow &row)
{
    std::string label(Indent);
    label += row.name;
    if (row.takesValue()) {
        label += ' ';
        label += row.valueName;
    }
    const std::size_t gap = label.size() + 2 <= HelpColumn ? HelpColumn - label.size() : 2;
    std::string lines = label + std::string(gap, ' ');
    const std::string help = filledHelp(row);
    for (std::size_t from = 0;;) {
        const std::size_t end = help.find('\n', from);
        lines += help.substr(from, end - from);
        lines += '\n';
        if (end == std::string_view::npos)
            return lines;
        lines += std::string(HelpColumn, ' ');
        from = end + 1;
    }
}

std::string optionList()
{
    std::string text;
    for (const CliOptionRow &row : cliOptionRows()) {
        // A heading brings its own blank line and is not indented. A note is indented only once
        // and its newlines are not split, so a second line within it would start at column 0.
        switch (row.kind) {
        case CliRowKind::Option:
            text += optionLines(row);
            break;
        case CliRowKind::Heading:
            text += '\n';
            text += row.help;
            text += '\n';
            break;
        case CliRowKind::Note:
            text += Indent;
            text += row.help;
            text += '\n';
            break;
        }
    }
    return text;
}

std::string imageLimits()
{
    auto mb = [](long long bytes) { return std::to_string(bytes >> 20) + " MB"; };
    return "Images are read from " + std::string(ReadImageFormats) + " files\n" + "of at most "
        + mb(MaxImageFileBytes) + " (text formats " + mb(MaxTextImageFileBytes) + "); SVG and BigTIFF are refused. "
        + "Before decoding, any size a\nheader declares (a BMP, every GIF frame and screen, every icon, TIFF page and "
        + "tile, WebP\ncanvas and frame) must be at most " + std::to_string(MaxImageSide) + " pixels on a side and "
        + std::to_string(MaxImagePixels) + " pixels in all, a JPEG may\nhave at most " + std::to_string(MaxJpegScans)
        + " scans, a PNG at most " + std::to_string(MaxPngCompressedTextBytes / 1024)
        + " KB of compressed text and a TIFF at most " + std::to_string(MaxTiffBitsPerPixel)
        + " bits a\npixel: a file then takes at most about 0.125 s a megapixel to read. A template may\nhave at most "
        + std::to_string(MaxTemplatePixels) + " pixels. A robust run takes about " + std::to_string(RobustRunBytesPerPixel)
        + " MB a megapixel of the\npicture (1.2 GB for 48 megapixels), and each further job of a robust batch about "
        + std::to_string(MatchedBlurJobBytesPerPixel) + " MB\na megapixel: --jobs is lowered, said once, to what the "
        + "free memory holds.\n";
}

} // namespace

std::string cliHelpText()
{
    return "Usage: gamatch-cli [OPTION]... [PICTURE [TEMPLATE]]\n"
           "       gamatch-cli merge FILE.csv... [--truth X,Y,SCALE,ANGLE|absent] [--tolerance PX,SCALE,DEG]\n"
           "                         [--results FILE] [--report FILE] [--json] [--quiet] [--help]\n"
           "       gamatch-cli --template FILE [OPTION]... PICTURE|FOLDER...\n"
           "Searches for the template in the picture with the genetic algorithm, without a window,\n"
           "and prints a summary: seed, generations run, whether the goal was reached, the best\n"
           "placement and its fitness, the elapsed time. Many seeds or settings make a batch.\n"
           "Files named without an option are, with --template, pictures; without it the first is\n"
           "the picture and a second the template.\n"
           "\n"
        + optionList()
        + "\n"
          "Placement: x and y are the shift of the template's top-left corner in the picture, in\n"
          "pixels, before it turns and scales about its own centre; that centre lands at\n"
          "(x + W/2, y + H/2) for a W x H template. The angle is in degrees, signed (-15 to 15,\n"
          "or within --angle-range; shown in (-180, 180], where errors wrap round the circle).\n"
          "y points down, so a positive angle turns the template clockwise on the screen:\n"
          "\n"
          "    0 ----------------------------------> x\n"
          "    |  (x, y)\n"
          "    |    +--------------+    the template, W x H, before it turns; the\n"
          "    |    |              |    scale and the angle act about its centre\n"
          "    |    |      c ---.  |    c = (x + W/2, y + H/2); a positive angle\n"
          "    |    |            \\ |    turns it from the x axis towards the y axis\n"
          "    |    +------------v-+\n"
          "    v\n"
          "    y\n"
          "\n"
          "Many pictures (several given, a folder or --picture-list) are searched one by one for the\n"
          "template, each with the same seed, setting and options, so that --picture P --seed S\n"
          "repeats any one of them. A folder gives its files named .png, .jpg, .bmp ... (any case),\n"
          "in byte order, not its subfolders or hidden files. --jobs threads share the pictures,\n"
          "--shard K/N takes every N-th from the K-th and merge joins the parts' results files.\n"
          "Standard output gets a line per picture in order, then the summary (with --json one\n"
          "JSON object a line and the summary on standard error), --results one row per picture\n"
          "and instance, --annotate FOLDER one NAME.png each.\n"
          "\n"
          "A run stops after the given generations, after --stall generations without progress, or\n"
          "as soon as the best fitness reaches the stop fitness (0.99 unless given).\n"
          "The same seed, pictures and parameters give the same run, bit for bit, on any thread.\n"
        + imageLimits()
        + "\n"
          "Ctrl-C or SIGTERM ends the work within a fraction of a second, within a generation or the\n"
          "answer's finish if need be: files are completed, the summary of what was done is printed\n"
          "and says the run was interrupted, as does the trace's last line; a second Ctrl-C ends at\n"
          "once.\n"
          "\n"
          "Exit status: 0 when the work completed, whether or not a run reached the goal;\n"
          "1 when a file cannot be read, decoded or written, or an image is empty or too large;\n"
          "3 when a run over many pictures could not read some of them (it searched the others);\n"
          "2 for a usage error, or an output that is an input, another output, or the standard\n"
          "output or error the program writes (outputs are checked before anything is read or run);\n"
          "130 after Ctrl-C, 143 after SIGTERM (before the work begins, while files are opened\n"
          "and read, the first one ends at once); 141, quietly, when the reader of a pipe the\n"
          "program writes goes away (as `| head` does).\n"
          "merge reads at most 1073741824 bytes (1 GiB) of each file, lines of at most 1048576\n"
          "bytes; out of memory ends with 1.\n";
}

#include "WindowHelp.h"

QString shortcutsText()
{
    return QStringLiteral("F5\tExecute a run\n"
                          "F10\tStep one generation\n"
                          "Esc\tStop the run after its current generation\n"
                          "Ctrl+R\tReset the population\n"
                          "Ctrl+O\tOpen a picture\n"
                          "Ctrl+T\tOpen a template\n"
                          "Ctrl+S\tSave the annotated image\n"
                          "Ctrl+Shift+S\tSave the trace (CSV)\n"
                          "Ctrl+Shift+E\tExport the result (JSON)\n"
                          "Ctrl+0, Ctrl+1\tFit the large picture, show it at actual size\n"
                          "Ctrl+2\tZoom onto the best placement (in Robust Mode the answer)\n"
                          "Ctrl++, Ctrl+-\tZoom in, zoom out (or the wheel over the picture)\n"
                          "Ctrl+Q\tQuit\n"
                          "F1\tThis list\n\n"
                          "Image files dropped on the picture or the template open there.");
}

QString aboutText()
{
    return QStringLiteral("gamatch finds a template picture inside a larger picture with a genetic "
                          "algorithm, and shows the search as it goes.\n\n"
                          "Outlines: red, green and yellow for placements with a fitness of at least "
                          "0.95, 0.85 and 0.75; blue for the best one.");
}

// The loss curve drawn as SVG: two lines of points over the epochs, the axes labelled at their ends.
#include "train/curve.h"

#include <algorithm>
#include <cstdio>

namespace velkoro::train {

// Scales the losses of all epochs into a fixed 700 by 400 picture and writes it as SVG text:
// background, axes, labels, then a line with dots and a legend entry for each series. An empty
// curve succeeds without touching the file. The range is found first, because the x and y mappings
// used by everything drawn later depend on it.
bool draw_curve(const std::vector<epoch_losses>& curve, const std::string& path) {
    if (curve.empty()) return true;
    constexpr double width = 700, height = 400, left = 80, right = 20, top = 20, bottom = 50;
    double low = curve[0].training, high = low;
    for (const epoch_losses& e : curve)
        for (const double v : {e.training, e.validation})
            if (v >= 0) low = std::min(low, v), high = std::max(high, v);
    // A flat curve still needs a range above zero, since y divides by it: with every loss 0.01 the
    // pad is about 0.000001 on either side.
    const double pad = std::max((high - low) * 0.05, high * 1e-4 + 1e-12);
    low -= pad, high += pad;
    // A single epoch would make x divide by zero, so the axis spans at least one.
    const int first = curve.front().epoch, last = std::max(curve.back().epoch, first + 1);
    // The first epoch lands at 80 and the last at 680; y puts high at 20 and low at 350, as SVG
    // counts downwards.
    auto x = [&](int epoch) { return left + (width - left - right) * (epoch - first) / (last - first); };
    auto y = [&](double v) { return top + (height - top - bottom) * (high - v) / (high - low); };

    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    fprintf(f,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" font-family=\"sans-serif\" "
            "font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
            width, height);
    fprintf(f, "<path d=\"M%.1f %.1fV%.1fH%.1f\" stroke=\"black\" fill=\"none\"/>\n", left, top, height - bottom,
            width - right);
    // Epochs 1 to 40 give 39 / 10 = 3, so the labels are 1, 4, 7 and so on up to 40.
    const int step = std::max(1, (last - first) / 10);
    for (int e = first; e <= last; e += step)
        fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>\n", x(e), height - bottom + 16, e);
    fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">epoch</text>\n", (left + width - right) / 2,
            height - 12);
    // Taking the pad off again labels the true lowest and highest loss.
    for (const double v : {low + pad, high - pad})
        fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.6f</text>\n", left - 6, y(v) + 4, v);
    fprintf(f, "<text transform=\"translate(16 %.1f) rotate(-90)\" text-anchor=\"middle\">mean squared error</text>\n",
            (top + height - bottom) / 2);
    const struct {
        const char* name;
        const char* colour;
        double epoch_losses::*value;
    } lines[2] = {{"training", "#1f77b4", &epoch_losses::training},
                  {"validation", "#ff7f0e", &epoch_losses::validation}};
    for (int l = 0; l < 2; ++l) {
        // The first epoch decides for the whole series: a negative loss there means it was not
        // measured.
        if (curve[0].*lines[l].value < 0) continue;
        fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", lines[l].colour);
        for (const epoch_losses& e : curve) fprintf(f, "%.1f,%.1f ", x(e.epoch), y(e.*lines[l].value));
        fprintf(f, "\"/>\n");
        for (const epoch_losses& e : curve)
            fprintf(f, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"/>\n", x(e.epoch), y(e.*lines[l].value),
                    lines[l].colour);
        fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text>\n", width - right - 90, top + 16 + 16 * l,
                lines[l].colour, lines[l].name);
    }
    fprintf(f, "</svg>\n");
    return fclose(f) == 0;
}

}  // namespace velkoro::train

// Checkpoints: the settings they belong to, the epochs done with their losses, the weights and Adam's moments,
// in this machine's byte order (a checkpoint is for going on where it was made, not for exchange).
#include "train/checkpoint.h"

#include <cstdint>
#include <cstdio>

namespace velkoro::train {

namespace {

// Saves and restores a training run as one binary file. save_checkpoint writes a magic number, a
// version, the settings text, the epoch, the step count, the loss curve and then the network
// arrays; load_checkpoint reads them back in the same order. The fields carry no tags, so a change
// on one side needs the same change on the other and a new checkpoint_version. A short read or
// write turns one running ok flag false, and what follows is skipped.
constexpr uint32_t checkpoint_magic = 0x43544B56;  // "VKTC"
constexpr uint32_t checkpoint_version = 1;

// Copies the value's bytes as they lie in memory, so T must be a plain type without pointers; the
// casts at the calls fix the widths.
template <class T>
bool put(FILE* f, const T& value) {
    return fwrite(&value, sizeof value, 1, f) == 1;
}
template <class T>
bool get(FILE* f, T& value) {
    return fread(&value, sizeof value, 1, f) == 1;
}

bool put_parameters(FILE* f, const model& m) {
    bool ok = true;
    for (const model_parameters* p : {&m.weights, &m.first_moment, &m.second_moment})
        p->for_each([&](const network_array<float>& values) {
            ok = ok && put(f, uint64_t{values.size()}) &&
                 fwrite(values.data(), sizeof(float), values.size(), f) == values.size();
        });
    return ok;
}

bool get_parameters(FILE* f, model& m) {
    bool ok = true;
    for (model_parameters* p : {&m.weights, &m.first_moment, &m.second_moment})
        p->for_each([&](network_array<float>& values) {
            uint64_t count = 0;
            // The stored count must equal the size the array already has, so the model needs its
            // final shape before loading.
            ok = ok && get(f, count) && count == values.size() &&
                 fread(values.data(), sizeof(float), values.size(), f) == values.size();
        });
    return ok;
}

}  // namespace

bool save_checkpoint(const std::string& path, const std::string& settings, int epoch,
                     const std::vector<epoch_losses>& curve, const model& m) {
    const std::string partial = path + ".partial";
    FILE* f = fopen(partial.c_str(), "wb");
    if (!f) return false;
    bool ok = put(f, checkpoint_magic) && put(f, checkpoint_version) && put(f, uint64_t{settings.size()}) &&
              fwrite(settings.data(), 1, settings.size(), f) == settings.size() && put(f, int64_t{epoch}) &&
              put(f, m.steps) && put(f, uint64_t{curve.size()});
    for (const epoch_losses& e : curve)
        ok = ok && put(f, int64_t{e.epoch}) && put(f, e.training) && put(f, e.validation);
    ok = ok && put_parameters(f, m);
    // fclose stands first so that the file is closed even after a failed write; its own result
    // counts because buffered bytes may reach the file only here.
    ok = fclose(f) == 0 && ok;
    return ok && rename(partial.c_str(), path.c_str()) == 0;
}

checkpoint_read load_checkpoint(const std::string& path, const std::string& settings, int& epoch,
                                std::vector<epoch_losses>& curve, model& m, std::string& error) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return checkpoint_read::none;
    uint32_t magic = 0, version = 0;
    uint64_t length = 0, count = 0;
    int64_t epochs_done = 0, steps = 0;
    std::string written;
    // The length is bounded before the resize below, so a corrupt one cannot ask for a huge
    // string.
    bool ok = get(f, magic) && get(f, version) && magic == checkpoint_magic && version == checkpoint_version &&
              get(f, length) && length < (1u << 20);
    if (ok) {
        written.resize(length);
        ok = fread(written.data(), 1, length, f) == length;
    }
    // Only settings read in full are compared; a bad header or a short text falls through to the
    // "damaged" message.
    if (ok && written != settings) {
        fclose(f);
        error = path + " belongs to another run (" + written + "); remove it to start again";
        return checkpoint_read::refused;
    }
    ok = ok && get(f, epochs_done) && get(f, steps) && get(f, count) && count < (1u << 24);
    curve.clear();
    for (uint64_t i = 0; ok && i < count; ++i) {
        int64_t e = 0;
        epoch_losses losses{};
        ok = get(f, e) && get(f, losses.training) && get(f, losses.validation);
        losses.epoch = static_cast<int>(e);
        curve.push_back(losses);
    }
    ok = ok && get_parameters(f, m);
    fclose(f);
    if (!ok) {
        error = path + " is damaged; remove it to start again";
        return checkpoint_read::refused;
    }
    // Set only on success, whereas a damaged file may already have changed curve and the arrays of
    // m.
    epoch = static_cast<int>(epochs_done);
    m.steps = steps;
    return checkpoint_read::loaded;
}

}  // namespace velkoro::train

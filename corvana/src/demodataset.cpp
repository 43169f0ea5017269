// The demo dataset: three subjects with a synthetic head, regions in tal space,
// a block protocol and time courses that carry one latent signal per network.
// Ground truth and layout: docs/demo-dataset.md.

#include "corvana/writers.h"

#include <QDir>

#include <cmath>
#include <cstdint>

namespace corvana {
namespace {

// splitmix64: small, fast and the same on every platform.
class Random
{
public:
    // Equal seeds give equal streams, which is what makes the dataset reproducible.
    explicit Random(uint64_t seed) : state(seed) {}

    uint64_t next()
    {
        // The state is a plain counter that wraps modulo 2^64; the mixing below works on a copy
        // and does not feed back into it.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so results
    // lie in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Box-Muller; the second value of each pair is kept for the next call.
    double normal()
    {
        if (hasSpare) {
            hasSpare = false;
            return spare;
        }
        // Zero is a possible draw and its logarithm is infinite, so it is drawn again.
        double u1 = uniform();
        while (u1 <= 0.0)
            u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        // One radius and angle give two independent normals, so fresh uniforms are used on every
        // other call.
        spare = r * std::sin(2.0 * M_PI * u2);
        hasSpare = true;
        return r * std::cos(2.0 * M_PI * u2);
    }

private:
    uint64_t state;
    double spare = 0.0;
    bool hasSpare = false;
};

constexpr int Dim = 256;
// 240 volumes make 12 blocks of 20. Keep this a multiple of the block length: the protocol ends
// each block at its start plus 19 without clipping to the run.
constexpr int Volumes = 240;
constexpr int BlockLength = 20;
constexpr int Resolution = 3;
constexpr float RepetitionTime = 2000.0f;

// The last entry sizes the array of latent signals, so new networks go before it.
enum Network { Motor, Visual, Default, Attention, NetworkCount };

struct RegionShape
{
    const char *name;
    int tal[3]; // centre: tal x, y, z in mm
    int radius;
    Network network;
    int colour[3];
};

// The position in this table is the region's index in the region set, the voxel labels and the
// drive signals.
const RegionShape regionShapes[] = {
    {"L-M1", {-38, -22, 52}, 7, Motor, {230, 60, 60}},
    {"R-M1", {38, -22, 52}, 7, Motor, {230, 120, 60}},
    {"L-V1", {-10, -82, 4}, 6, Visual, {60, 90, 230}},
    {"R-V1", {10, -82, 4}, 6, Visual, {60, 170, 230}},
    {"PCC", {0, -52, 26}, 8, Default, {60, 180, 80}},
    {"mPFC", {0, 50, 8}, 8, Default, {140, 200, 60}},
    {"L-IPS", {-28, -56, 40}, 5, Attention, {200, 60, 200}},
    {"R-IPS", {28, -56, 40}, 5, Attention, {230, 120, 230}},
};
constexpr int RegionCount = int(sizeof regionShapes / sizeof regionShapes[0]);

// Where the plug-in reads a tal voxel (c0, c1, c2): VMR x = 128 - c1,
// y = 128 - c2, z = 128 - c0.
void talToVmr(const std::array<int, 3> &c, int vmr[3])
{
    // The centre of L-M1, (-38, -22, 52), lands on VMR (150, 76, 166).
    vmr[0] = 128 - c[1];
    vmr[1] = 128 - c[2];
    vmr[2] = 128 - c[0];
}

// Condition of volume t (from 1): Rest, Motor, Rest, Visual, … in blocks.
enum Condition { Rest, MotorBlock, VisualBlock };

Condition conditionOf(int t)
{
    // Even blocks are rest and odd ones alternate between the tasks: volumes 21 to 40 are block 1,
    // motor; 61 to 80 are block 3, visual; 101 starts motor again. The pattern repeats after 80
    // volumes.
    const int block = (t - 1) / BlockLength;
    if (block % 2 == 0)
        return Rest;
    return (block / 2) % 2 == 0 ? MotorBlock : VisualBlock;
}

// How strongly each network's latent signal shows in each condition.
double amplitude(Network network, Condition condition)
{
    constexpr double strong = 1.0, faint = 0.05, steady = 0.7;
    switch (network) {
    case Motor:
        return condition == MotorBlock ? strong : faint;
    case Visual:
        return condition == VisualBlock ? strong : faint;
    case Default:
        return condition == Rest ? strong : faint;
    // Attention keeps one strength in all conditions, so its coupling does not follow the blocks.
    case Attention:
    case NetworkCount:
        break;
    }
    return steady;
}

VoiSet demoRegions()
{
    VoiSet set;
    set.space = VoiSpace::Tal;
    for (const RegionShape &plan : regionShapes) {
        VoiRegion region;
        region.name = QString::fromLatin1(plan.name);
        region.colour = {true, plan.colour[0], plan.colour[1], plan.colour[2]};
        const int r = plan.radius;
        // Fills a ball of whole-millimetre offsets, surface included; a radius of 5 gives 515
        // voxels.
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (dx * dx + dy * dy + dz * dz <= r * r)
                        region.voxels.push_back({{plan.tal[0] + dx, plan.tal[1] + dy, plan.tal[2] + dz}});
        set.regions.append(region);
    }
    // A region without voxels or colour. It comes last so that the indices before it still match
    // the shape table.
    VoiRegion empty;
    empty.name = QStringLiteral("Empty");
    set.regions.append(empty);
    return set;
}

ProtocolData demoProtocol()
{
    ProtocolData protocol;
    protocol.experiment = QStringLiteral("Weftmap demo: motor and visual blocks");
    protocol.timeUnit = TimeUnit::Volumes;
    ProtocolCondition rest{QStringLiteral("Rest"), {true, 200, 200, 200}, {}, {}};
    ProtocolCondition motor{QStringLiteral("Motor"), {true, 230, 80, 60}, {}, {}};
    ProtocolCondition visual{QStringLiteral("Visual"), {true, 60, 120, 230}, {}, {}};
    ProtocolCondition cue{QStringLiteral("Cue"), {true, 250, 220, 40}, {}, {}};
    // Blocks start at volumes 1, 21, 41 and so on to 221, with both ends inclusive.
    for (int first = 1; first <= Volumes; first += BlockLength) {
        const int last = first + BlockLength - 1;
        // A reference, so the interval goes into one of the local conditions above; they are
        // copied into the protocol after the loop, when they are complete.
        ProtocolCondition &c = conditionOf(first) == Rest ? rest : conditionOf(first) == MotorBlock ? motor : visual;
        c.starts.push_back(first);
        c.ends.push_back(last);
        // A cue on the last rest volume before each task block.
        if (conditionOf(first) == Rest && last < Volumes) {
            // Cues fall on volumes 20, 60, 100, 140, 180 and 220, which remain part of Rest as
            // well, so the two conditions overlap. A rest block that ended the run would get no
            // cue, as no task follows it.
            cue.starts.push_back(last);
            cue.ends.push_back(last);
        }
    }
    protocol.conditions = {rest, motor, visual, cue};
    return protocol;
}

// A head as nested ellipsoids: skin, skull, fluid, then grey and white matter
// with shallow folds and two ventricles. `scale` varies the size per subject.
QByteArray demoHead(double scale)
{
    QByteArray volume(Dim * Dim * Dim, '\0');
    // Written through one advancing pointer, so the loops must keep z outermost and x innermost to
    // match the VMR layout.
    uchar *p = reinterpret_cast<uchar *>(volume.data());
    const double ax = 110.0 * scale, ay = 90.0 * scale, az = 80.0 * scale;
    for (int z = 0; z < Dim; ++z) {
        const double dz = (z - 128) / az;
        for (int y = 0; y < Dim; ++y) {
            const double dy = (y - 128) / ay;
            for (int x = 0; x < Dim; ++x) {
                const double dx = (x - 128) / ax;
                // The distance from the centre as a fraction of the head's size, 1 on the surface.
                // At scale 1, going along x from the centre, x = 235 gives 0.97 and is skin, while
                // x = 228 gives 0.91 and is skull.
                const double rho = std::sqrt(dx * dx + dy * dy + dz * dz);
                uchar v = 0;
                if (rho > 1.0)
                    v = 0;
                else if (rho > 0.95)
                    v = 170;
                else if (rho > 0.88)
                    v = 35;
                else if (rho > 0.84)
                    v = 60;
                else {
                    // The product stays within -1 and 1, so the folds move the border between
                    // white and grey matter between 0.54 and 0.70.
                    const double fold = std::sin(x * 0.21) * std::sin(y * 0.17) * std::sin(z * 0.19);
                    v = rho + 0.08 * fold < 0.62 ? 155 : 105;
                    // Two ellipsoids side by side along z, centred at 118 and 138 with a
                    // half-width of 7, so they do not touch. They overwrite the tissue value and
                    // do not scale with the head.
                    const double vx = (x - 128) / 28.0, vy = (y - 118) / 12.0;
                    const double vl = (z - 118) / 7.0, vr = (z - 138) / 7.0;
                    if (vx * vx + vy * vy + vl * vl < 1.0 || vx * vx + vy * vy + vr * vr < 1.0)
                        v = 45;
                }
                *p++ = v;
            }
        }
    }
    return volume;
}

struct Box
{
    int first[3];
    int end[3];
};

// The VTC box: every region voxel, with 6 mm to spare, on the 3 mm grid.
Box demoBox(const VoiSet &regions)
{
    // Starts inverted, so that the first voxel sets both limits.
    int lo[3] = {Dim, Dim, Dim}, hi[3] = {0, 0, 0};
    for (const VoiRegion &region : regions.regions) {
        for (const auto &c : region.voxels) {
            int v[3];
            talToVmr(c, v);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
    }
    Box box;
    for (int a = 0; a < 3; ++a) {
        box.first[a] = std::max(0, lo[a] - 6);
        // Rounds up to whole cells. Along x the regions span 70 to 216, so the box starts at 64,
        // needs 53 cells and ends at 223, just past 222.
        const int cells = (hi[a] + 6 - box.first[a] + Resolution - 1) / Resolution;
        box.end[a] = std::min(Dim, box.first[a] + cells * Resolution);
        // Takes effect when the cube's edge cut the box: it trims the end back to a whole number
        // of cells.
        box.end[a] -= (box.end[a] - box.first[a]) % Resolution;
    }
    return box;
}

VtcData demoTimeCourses(const VoiSet &regions, VtcDataType type, uint64_t seed, const QString &protocol)
{
    const Box box = demoBox(regions);
    VtcData vtc;
    // The type is merely recorded here. Values are produced as floats for both types, and the
    // writer rounds them for an int16 file.
    vtc.dataType = type;
    vtc.volumes = Volumes;
    vtc.resolution = Resolution;
    vtc.xFirst = box.first[0];
    vtc.xEnd = box.end[0];
    vtc.yFirst = box.first[1];
    vtc.yEnd = box.end[1];
    vtc.zFirst = box.first[2];
    vtc.zEnd = box.end[2];
    vtc.repetitionTime = RepetitionTime;
    vtc.linkedProtocol = protocol;
    const int nx = vtc.sizeX(), ny = vtc.sizeY(), nz = vtc.sizeZ();

    // Which region each VTC voxel belongs to, found the way the plug-in reads it.
    std::vector<int> label(size_t(nx) * ny * nz, -1);
    // Stops before the empty region. Where two regions reach the same cell, the later one keeps
    // it.
    for (int r = 0; r < RegionCount; ++r) {
        for (const auto &c : regions.regions.at(r).voxels) {
            int v[3];
            talToVmr(c, v);
            int index[3];
            // Rounds to the nearest cell: offsets 5, 6 and 7 from the box start all go to cell 2.
            // Rounding up near the far side can give an index one past the last cell, hence the
            // bounds test.
            for (int a = 0; a < 3; ++a)
                index[a] = int(std::floor(double(float(v[a] - box.first[a]) / float(Resolution)) + 0.5));
            if (index[0] >= 0 && index[0] < nx && index[1] >= 0 && index[1] < ny && index[2] >= 0 && index[2] < nz)
                label[size_t(index[0]) + size_t(nx) * (size_t(index[1]) + size_t(ny) * size_t(index[2]))] = r;
        }
    }

    // One stream feeds the latent signals and then the noise, so adding, removing or reordering a
    // draw changes the values that follow.
    Random random(seed);
    // One latent AR(1) signal of unit variance per network.
    std::vector<double> latent[NetworkCount];
    // 0.6 squared plus 0.8 squared is 1, so a signal that starts from a unit normal keeps unit
    // variance at each step.
    const double phi = 0.6, innovation = std::sqrt(1.0 - phi * phi);
    for (auto &signal : latent) {
        signal.resize(Volumes);
        double s = random.normal();
        for (int t = 0; t < Volumes; ++t) {
            signal[size_t(t)] = s;
            s = phi * s + innovation * random.normal();
        }
    }
    // Per-volume contribution of each region's network.
    std::vector<double> drive[RegionCount];
    for (int r = 0; r < RegionCount; ++r) {
        // Regions of one network share the same latent signal, which is what correlates L-M1 with
        // R-M1.
        const Network n = regionShapes[r].network;
        drive[r].resize(Volumes);
        for (int t = 0; t < Volumes; ++t)
            drive[r][size_t(t)] = amplitude(n, conditionOf(t + 1)) * latent[n][size_t(t)];
    }

    // In stored units a latent value of 1 at full strength adds 40, against voxel noise with a
    // standard deviation of 60, so a network shows clearly after averaging over a region.
    constexpr double baseline = 1000.0, unit = 40.0, noise = 1.5;
    vtc.values.resize(size_t(vtc.valueCount()));
    float *out = vtc.values.data();
    // Voxels run x fastest, as the labels do, with time innermost, so the pointer fills the array
    // exactly once.
    for (size_t voxel = 0; voxel < label.size(); ++voxel) {
        const int r = label[voxel];
        for (int t = 0; t < Volumes; ++t) {
            // Noise is drawn for unlabelled voxels too, so the random sequence does not depend on
            // where the regions lie.
            double value = noise * random.normal();
            if (r >= 0)
                value += drive[r][size_t(t)];
            *out++ = float(baseline + unit * value);
        }
    }
    return vtc;
}

} // namespace

bool writeDemoDataset(const QString &dir, QString *error)
{
    const VoiSet regions = demoRegions();
    const ProtocolData protocol = demoProtocol();
    // Regions and protocol are the same for all subjects, so they are encoded once and written as
    // bytes.
    const QByteArray regionText = voiText(regions);
    const QByteArray protocolText = prtText(protocol);
    struct DemoSubject
    {
        const char *folder;
        double headScale;
        VtcDataType type;
        bool linksProtocol;
    };
    // The subjects cover both value types and both link cases: sub-02 has float values and no
    // linked protocol, though its folder still receives a task.prt.
    const DemoSubject subjects[] = {
        {"sub-01", 1.0, VtcDataType::Int16, true},
        {"sub-02", 0.97, VtcDataType::Float32, false},
        {"sub-03", 1.03, VtcDataType::Int16, true},
    };
    uint64_t seed = 1;
    for (const DemoSubject &s : subjects) {
        const QString folder = QDir(dir).filePath(QLatin1String(s.folder));
        // Seeds 1, 2 and 3 give each subject its own signals and noise on the same regions and
        // blocks.
        const VtcData vtc = demoTimeCourses(regions, s.type, seed++,
                                            s.linksProtocol ? QStringLiteral("task.prt") : QString());
        const QDir d(folder);
        // The chain stops at the first writer that fails, so the error text is from that file.
        if (!writeVmr(d.filePath(QStringLiteral("anat.vmr")), Dim, Dim, Dim, demoHead(s.headScale), error)
            || !writeVtc(d.filePath(QStringLiteral("func.vtc")), vtc, error)
            || !writeBytes(d.filePath(QStringLiteral("regions.voi")), regionText, error)
            || !writeBytes(d.filePath(QStringLiteral("task.prt")), protocolText, error))
            return false;
    }
    return true;
}

} // namespace corvana

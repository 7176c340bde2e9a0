// Automatic selection: rules that check or uncheck result files, and the
// repair of a selection that would remove every file of a group.
//
// Checks always go through the file's SetIsChecked, which refuses files that
// are hidden by the filter, resolved, removed or on the master side.
#include "engine/uScanEngine.h"

#include "engine/uImageFile.h"
#include "foundation/Common.Parallel.h"

#include <QDateTime>

#include <functional>

namespace {

// Names the tag rules look for. The decoder's own names for author and
// description ("Authors", "Description") count as well, so that photos the
// decoder read can have tags beyond keywords and title.
const QStringList kTagKeys = {
    QStringLiteral("Author"),   QStringLiteral("Comments"), QStringLiteral("Keywords"),
    QStringLiteral("Subject"),  QStringLiteral("Title"),    QStringLiteral("Image Description"),
    QStringLiteral("Authors"),  QStringLiteral("Description"),
};

bool HasTags(IFile &AFile)
{
    const TExifInfo exif = AFile.ExifInfo();
    for (const QString &key : kTagKeys)
        if (exif.contains(key))
            return true;
    return false;
}

void Check(IFile &AFile) { AFile.SetIsChecked(true); }
void Uncheck(IFile &AFile) { AFile.SetIsChecked(false); }

// A rule's decision for one file: checked when it matches, otherwise
// unchecked, or left as it is when the selection only grows.
void Decide(IFile &AFile, bool AMatches, bool ACumulative)
{
    if (AMatches)
        Check(AFile);
    else if (!ACumulative)
        Uncheck(AFile);
}

// A file's group: the file followed by all of its similar files, also those
// that are hidden, resolved or removed.
std::vector<IFilePtr> GroupOf(const IFilePtr &AFile)
{
    std::vector<IFilePtr> group{AFile};
    for (const auto &[similar, value] : AFile->GetSimilarImages())
        group.push_back(similar);
    return group;
}

// --- per-file rules ----------------------------------------------------------

void ApplyPerFileRule(IFile &AFile, TAutoSelectMode AMode, bool ACumulative)
{
    const bool isDuplicate = AFile.HasOriginal();
    switch (AMode) {
    case asmDuplicates:
        Decide(AFile, isDuplicate, ACumulative);
        break;
    case asmOriginals:
        Decide(AFile, !isDuplicate, ACumulative);
        break;
    case asmClear:
        Uncheck(AFile);
        break;
    case asmReverse:
        AFile.SetIsChecked(!AFile.GetIsChecked());
        break;
    case asmWithTags:
        Decide(AFile, HasTags(AFile), ACumulative);
        break;
    case asmWithoutTags:
        Decide(AFile, !HasTags(AFile), ACumulative);
        break;
    default:
        break;
    }
}

// --- comparing rules ---------------------------------------------------------

// One comparing rule: the value it compares, whether it looks for the
// largest value, and whether the files holding the extreme value are the
// ones to check (or the ones to keep).
template <typename V>
struct TCompareRule {
    std::function<V(IFile &)> Value;
    bool Maximum;
    bool CheckExtreme;
};

// What a group rule decides for one group: each file and whether it matches
// the rule; empty when the rule leaves the group alone. Made from values
// that checking does not change, so the groups can be decided side by side
// and the decisions applied afterwards in list order.
using TGroupDecision = std::vector<std::pair<IFilePtr, bool>>;

template <typename V>
TGroupDecision DecideByComparing(const IFilePtr &AFile, const TCompareRule<V> &ARule)
{
    const std::vector<IFilePtr> group = GroupOf(AFile);
    std::vector<V> values;
    values.reserve(group.size());
    for (const IFilePtr &f : group)
        values.push_back(ARule.Value(*f));
    // A group whose values are all equal is left alone. Mixed means "some
    // value differs from another", whatever order the values come in: a
    // group of 10, 20, 20 is mixed also when it is met from the 10.
    V extreme = values.front();
    bool mixed = false;
    for (const V &v : values) {
        if (v != values.front())
            mixed = true;
        if (ARule.Maximum ? extreme < v : v < extreme)
            extreme = v;
    }
    if (!mixed)
        return {};
    TGroupDecision decision;
    decision.reserve(group.size());
    for (size_t i = 0; i < group.size(); ++i)
        decision.emplace_back(group[i], (values[i] == extreme) == ARule.CheckExtreme);
    return decision;
}

qint64 PixelArea(IFile &AFile)
{
    const QSize size = AFile.GetImageSize();
    return qint64(size.width()) * qint64(size.height());
}

qint64 FileSize(IFile &AFile) { return AFile.GetFileSize(); }
QDateTime Modified(IFile &AFile) { return AFile.GetModified(); }

bool IsComparingRule(TAutoSelectMode AMode)
{
    switch (AMode) {
    case asmHiRes:
    case asmLoRes:
    case asmLargest:
    case asmSmallest:
    case asmKeepOldest:
    case asmKeepNewest:
        return true;
    default:
        return false;
    }
}

TGroupDecision DecideByComparingRule(const IFilePtr &AFile, TAutoSelectMode AMode)
{
    switch (AMode) {
    case asmHiRes:
        return DecideByComparing<qint64>(AFile, {PixelArea, true, true});
    case asmLoRes:
        return DecideByComparing<qint64>(AFile, {PixelArea, false, true});
    case asmLargest:
        return DecideByComparing<qint64>(AFile, {FileSize, true, true});
    case asmSmallest:
        return DecideByComparing<qint64>(AFile, {FileSize, false, true});
    case asmKeepOldest:
        return DecideByComparing<QDateTime>(AFile, {Modified, false, false});
    case asmKeepNewest:
        return DecideByComparing<QDateTime>(AFile, {Modified, true, false});
    default:
        return {};
    }
}

// --- original names ----------------------------------------------------------

QString PlainName(IFile &AFile)
{
    QString name = AFile.GetName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.toLower();
}

// The longest name of the group that holds the others' names is taken as the
// original's name; every other file of the group is a copy to check.
TGroupDecision DecideByOriginalName(const IFilePtr &AFile)
{
    const std::vector<IFilePtr> group = GroupOf(AFile);
    std::vector<QString> names;
    names.reserve(group.size());
    for (const IFilePtr &f : group)
        names.push_back(PlainName(*f));
    QString reference = names.front();
    bool marked = false;
    for (size_t i = 1; i < names.size(); ++i) {
        const QString &name = names[i];
        if (name == reference)
            continue;
        if (name.contains(reference)) {
            reference = name;
            marked = true;
        } else if (reference.contains(name)) {
            marked = true;
        }
    }
    if (!marked)
        return {};
    TGroupDecision decision;
    decision.reserve(group.size());
    for (size_t i = 0; i < group.size(); ++i)
        decision.emplace_back(group[i], names[i] != reference);
    return decision;
}

// A group rule over the whole list: the groups decided on every core (a
// rule over 100,000 groups reads 300,000 names or values), then applied in
// list order, as one pass would.
void ApplyGroupRule(const TFileList &AFiles, TAutoSelectMode AMode, bool ACumulative)
{
    constexpr int kChunk = 512;
    std::vector<const IFilePtr *> heads;
    for (const IFilePtr &f : AFiles)
        // A file with no similar files (every duplicate of a grouped scan) is
        // a group of one, which no group rule changes.
        if (!f->GetHiddenByFilter() && !f->GetSimilarImages().IsEmpty())
            heads.push_back(&f);
    std::vector<TGroupDecision> decisions(heads.size());
    const int count = int(heads.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i) {
                const IFilePtr &head = *heads[size_t(i)];
                decisions[size_t(i)] =
                    AMode == asmOriginalName ? DecideByOriginalName(head) : DecideByComparingRule(head, AMode);
            }
        },
        kChunk);
    for (const TGroupDecision &decision : decisions)
        for (const auto &[file, matches] : decision)
            Decide(*file, matches, ACumulative);
}

// --- safety ------------------------------------------------------------------

// The first similar file (in map order) that passes the test, or null.
IFilePtr FirstSimilar(IFile &AOriginal, const std::function<bool(IFile &)> &ATest)
{
    for (const auto &[similar, value] : AOriginal.GetSimilarImages())
        if (ATest(*similar))
            return similar;
    return nullptr;
}

// Keeps one file of every visible group that would otherwise lose them all.
void SafetyPass(const TFileList &AFiles)
{
    for (const IFilePtr &f : AFiles) {
        if (f->GetHiddenByFilter() || f->HasOriginal())
            continue;
        if (!f->GetIsChecked() && !f->GetResolved())
            continue;
        if (f->GetSimilarImages().IsEmpty() || !EverySimilarCheckedOrResolved(*f))
            continue;
        if (!f->GetResolved()) {
            Uncheck(*f);
        } else if (const IFilePtr keep = FirstSimilar(*f, [](IFile &s) { return !s.GetResolved(); })) {
            Uncheck(*keep);
        }
    }
}

} // namespace

void TScanEngine::AutoSelect(TAutoSelectMode AMode, bool ASafe, bool ACumulative)
{
    if (AMode == asmOriginalName || IsComparingRule(AMode)) {
        ApplyGroupRule(FFiles, AMode, ACumulative);
    } else {
        for (const IFilePtr &f : FFiles)
            if (!f->GetHiddenByFilter())
                ApplyPerFileRule(*f, AMode, ACumulative);
    }
    if (AMode == asmReverse && ASafe)
        SafetyPass(FFiles);
    Q_EMIT FEvents->autoSelected(AMode);
}

void TScanEngine::AutoFixSelection()
{
    for (const IFilePtr &f : FFiles) {
        if (f->HasOriginal())
            continue;
        if (EveryFileResolved(*f) || (!f->GetIsChecked() && !f->GetResolved()))
            continue;
        if (f->GetSimilarImages().IsEmpty() || !EverySimilarCheckedOrResolved(*f))
            continue;
        if (!f->GetResolved() && f->GetIsChecked()) {
            Uncheck(*f);
        } else if (const IFilePtr keep =
                       FirstSimilar(*f, [](IFile &s) { return s.GetIsChecked() && !s.GetResolved(); })) {
            Uncheck(*keep);
        }
    }
}

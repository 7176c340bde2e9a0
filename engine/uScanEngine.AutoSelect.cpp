// Automatic selection: rules that check or uncheck result files, and the
// repair of a selection that would remove every file of a group.
//
// Checks always go through the file's SetIsChecked, which refuses files that
// are hidden by the filter, resolved, removed or on the master side.
#include "engine/uScanEngine.h"

#include "engine/uFilePrefetch.h"
#include "engine/uImageFile.h"
#include "foundation/Common.Parallel.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <atomic>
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
// that are hidden, resolved or removed. By address: the engine's list holds
// every file while a rule runs, and a rule over a million files must not
// count references on the way.
using TGroup = std::vector<IFile *>;

void GroupOf(IFile &AFile, TGroup &AGroup)
{
    AGroup.clear();
    AGroup.push_back(&AFile);
    for (const auto &[similar, value] : AFile.GetSimilarImages())
        AGroup.push_back(similar.get());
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
    V (*Value)(IFile &);
    bool Maximum;
    bool CheckExtreme;
};

// What group rules decide: each file of a decided group and whether it
// matches the rule, group after group; a group the rule leaves alone adds
// nothing. Made from values that checking does not change, so the groups can
// be decided side by side and the decisions applied afterwards in list order.
using TDecisions = std::vector<std::pair<IFile *, bool>>;

template <typename V>
void DecideByComparing(const TGroup &AGroup, const TCompareRule<V> &ARule, std::vector<V> &AValues,
                       TDecisions &ADecisions)
{
    AValues.clear();
    for (IFile *f : AGroup)
        AValues.push_back(ARule.Value(*f));
    // A group whose values are all equal is left alone. Mixed means "some
    // value differs from another", whatever order the values come in: a
    // group of 10, 20, 20 is mixed also when it is met from the 10.
    V extreme = AValues.front();
    bool mixed = false;
    for (const V &v : AValues) {
        if (v != AValues.front())
            mixed = true;
        if (ARule.Maximum ? extreme < v : v < extreme)
            extreme = v;
    }
    if (!mixed)
        return;
    for (size_t i = 0; i < AGroup.size(); ++i)
        ADecisions.emplace_back(AGroup[i], (AValues[i] == extreme) == ARule.CheckExtreme);
}

qint64 PixelArea(IFile &AFile)
{
    const QSize size = AFile.GetImageSize();
    return qint64(size.width()) * qint64(size.height());
}

qint64 FileSize(IFile &AFile) { return AFile.GetFileSize(); }
QDateTime Modified(IFile &AFile) { return AFile.GetModified(); }

// --- original names ----------------------------------------------------------

// A file's name without its folder and its extension, lower-cased, kept on
// the stack: a rule over a million files reads every name once.
using TPlainName = QVarLengthArray<char16_t, 64>;

void PlainName(IFile &AFile, TPlainName &AName)
{
    const QString fullName = AFile.GetName();
    QStringView name(fullName);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    AName.clear();
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            AName.push_back(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
        }
        return;
    }
    // Lower-casing beyond ASCII may change the length.
    const QString lower = name.toString().toLower();
    AName.append(reinterpret_cast<const char16_t *>(lower.constData()), lower.size());
}

QStringView ViewOf(const TPlainName &AName) { return QStringView(AName.constData(), AName.size()); }

// The longest name of the group that holds the others' names is taken as the
// original's name; every other file of the group is a copy to check.
void DecideByOriginalName(const TGroup &AGroup, std::vector<TPlainName> &ANames, TDecisions &ADecisions)
{
    ANames.resize(AGroup.size());
    for (size_t i = 0; i < AGroup.size(); ++i)
        PlainName(*AGroup[i], ANames[i]);
    size_t reference = 0;
    bool marked = false;
    for (size_t i = 1; i < ANames.size(); ++i) {
        const QStringView name = ViewOf(ANames[i]);
        const QStringView current = ViewOf(ANames[reference]);
        if (name == current)
            continue;
        if (name.contains(current)) {
            reference = i;
            marked = true;
        } else if (current.contains(name)) {
            marked = true;
        }
    }
    if (!marked)
        return;
    const QStringView chosen = ViewOf(ANames[reference]);
    for (size_t i = 0; i < AGroup.size(); ++i)
        ADecisions.emplace_back(AGroup[i], ViewOf(ANames[i]) != chosen);
}

// One worker's buffers, reused from group to group.
struct TRuleScratch {
    TGroup Group;
    std::vector<TPlainName> Names;
    std::vector<qint64> Numbers;
    std::vector<QDateTime> Moments;
};

// A rule that decides the files of a group together: its decisions for the
// group in AScratch.Group.
using TGroupRule = void (*)(TRuleScratch &AScratch, TDecisions &ADecisions);

// The group rule of a selection rule; nullptr for a rule that decides each
// file on its own (ApplyPerFileRule). Every group rule is listed here only:
// this is also what makes the engine apply it group by group.
TGroupRule GroupRuleOf(TAutoSelectMode AMode)
{
    switch (AMode) {
    case asmOriginalName:
        return [](TRuleScratch &S, TDecisions &D) { DecideByOriginalName(S.Group, S.Names, D); };
    case asmHiRes:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<qint64>(S.Group, {PixelArea, true, true}, S.Numbers, D);
        };
    case asmLoRes:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<qint64>(S.Group, {PixelArea, false, true}, S.Numbers, D);
        };
    case asmLargest:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<qint64>(S.Group, {FileSize, true, true}, S.Numbers, D);
        };
    case asmSmallest:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<qint64>(S.Group, {FileSize, false, true}, S.Numbers, D);
        };
    case asmKeepOldest:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<QDateTime>(S.Group, {Modified, false, false}, S.Moments, D);
        };
    case asmKeepNewest:
        return [](TRuleScratch &S, TDecisions &D) {
            DecideByComparing<QDateTime>(S.Group, {Modified, true, false}, S.Moments, D);
        };
    default:
        return nullptr;
    }
}

// Whether each decision from AFrom on is the only one its file can get: a
// head without an original, or a member of the head it has as original. A
// file has at most one original and a head heads one group, so such a file
// is decided in one group only (a head listed twice decides alike twice).
bool OwnDecisions(const IFile &AHead, const TDecisions &ADecisions, size_t AFrom)
{
    for (size_t i = AFrom; i < ADecisions.size(); ++i) {
        const IFile &file = *ADecisions[i].first;
        if (&file == &AHead ? file.HasOriginal() : !file.OriginalIs(&AHead))
            return false;
    }
    return true;
}

// A group rule over the whole list: the groups decided on every core, a
// chunk of the list at a time (a rule over a million files reads every
// name or value), then applied as one pass in list order would. When every
// file is decided in one group only, the order does not matter and the
// chunks are applied on every core too; a file decided in several groups
// (a member in a group other than its original's) takes the last decision,
// so then they are applied in list order.
void ApplyGroupRule(const TFileList &AFiles, TGroupRule ARule, bool ACumulative)
{
    constexpr int kChunk = 4096;
    const int count = int(AFiles.size());
    const int chunks = (count + kChunk - 1) / kChunk;
    std::vector<TDecisions> decisions(static_cast<size_t>(chunks));
    std::atomic<bool> shared{false};
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            TRuleScratch scratch;
            TDecisions &chunk = decisions[size_t(ABegin / kChunk)];
            bool own = true;
            for (int i = ABegin; i < AEnd; ++i) {
                PrefetchAhead(AFiles, i, count);
                IFile &f = *AFiles[size_t(i)];
                // A file with no similar files (every duplicate of a grouped
                // scan) is a group of one, which no group rule changes.
                if (f.GetHiddenByFilter() || f.GetSimilarImages().IsEmpty())
                    continue;
                const size_t from = chunk.size();
                GroupOf(f, scratch.Group);
                ARule(scratch, chunk);
                own = own && OwnDecisions(f, chunk, from);
            }
            if (!own)
                shared = true;
        },
        kChunk);
    const auto apply = [&](const TDecisions &AChunk) {
        for (const auto &[file, matches] : AChunk)
            Decide(*file, matches, ACumulative);
    };
    if (shared) {
        for (const TDecisions &chunk : decisions)
            apply(chunk);
        return;
    }
    ParallelFor(
        chunks, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd; ++c)
                apply(decisions[size_t(c)]);
        },
        1);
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
    if (const TGroupRule rule = GroupRuleOf(AMode)) {
        ApplyGroupRule(FFiles, rule, ACumulative);
    } else {
        // Each file decided on its own (every file is listed once), so on
        // every core.
        constexpr int kChunk = 4096;
        const int count = int(FFiles.size());
        ParallelFor(
            count, ParallelThreadsFor(count, kChunk),
            [&](int ABegin, int AEnd, int) {
                for (int i = ABegin; i < AEnd; ++i) {
                    PrefetchAhead(FFiles, i, count);
                    if (IFile &f = *FFiles[size_t(i)]; !f.GetHiddenByFilter())
                        ApplyPerFileRule(f, AMode, ACumulative);
                }
            },
            kChunk);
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

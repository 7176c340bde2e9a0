#pragma once
// Finds the controls of a window the way a user's tools do: by object name.
// Windows keep their controls private; every control carries its member
// name as its object name, so tests reach it by that name. A name that is
// missing, or that more than one control of the kind carries, stops the
// test and says where it was asked for.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <source_location>

namespace qftest {

namespace controls {

template <class T>
T *Find(const QObject &AOwner, const char *AName, bool AMustExist, const std::source_location &AWhere)
{
    const QList<T *> found = AOwner.findChildren<T *>(QString::fromLatin1(AName));
    if (found.size() == 1)
        return found.front();
    if (found.isEmpty() && !AMustExist)
        return nullptr;
    const QByteArray owner = AOwner.metaObject()->className();
    qFatal("%s:%u: %s has %s named \"%s\" of the expected kind", AWhere.file_name(), unsigned(AWhere.line()),
           owner.constData(), found.isEmpty() ? "no control" : "more than one control", AName);
}

} // namespace controls

// The one control of kind T named AName under AOwner.
template <class T = QWidget>
T *Child(const QObject &AOwner, const char *AName, const std::source_location &AWhere = std::source_location::current())
{
    return controls::Find<T>(AOwner, AName, true, AWhere);
}

// As Child, for a control made only when first needed: null while it does
// not exist yet.
template <class T = QWidget>
T *ChildIfMade(const QObject &AOwner, const char *AName,
               const std::source_location &AWhere = std::source_location::current())
{
    return controls::Find<T>(AOwner, AName, false, AWhere);
}

} // namespace qftest

#pragma once
// Lets a test that runs as root (CI does) meet the "Permission denied" of a
// file or folder without permissions, as every other user would.
//
// Root reads anything because of two capabilities, the permission override
// and the read-and-list override. While this object lives they are left out
// of the calling thread's effective set (still permitted, so they come back
// when it goes). Capabilities belong to a thread: the calling thread and the
// threads it starts meanwhile (a scan's own thread) obey permissions; thread
// pool threads started before do not. For a user that is not root it does
// nothing, since permissions hold anyway.
//
// Call QF_SKIP_UNLESS_PERMISSIONS_HOLD(guard) before relying on it.

#include <QString>

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qftest {

class TRootObeysPermissions {
public:
    TRootObeysPermissions()
    {
        if (::geteuid() != 0) {
            FHolds = true;
            return;
        }
        if (!Get(FSaved)) {
            FSkipReason = QStringLiteral("cannot read the capabilities: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        Data reduced = FSaved;
        for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced.Set[bit / 32].effective &= ~(1u << (bit % 32));
        if (!Put(reduced)) {
            FSkipReason = QStringLiteral("cannot drop the permission overrides: ") +
                          QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        FDropped = true;
        FHolds = true;
    }
    ~TRootObeysPermissions()
    {
        if (FDropped)
            Put(FSaved);
    }
    TRootObeysPermissions(const TRootObeysPermissions &) = delete;
    TRootObeysPermissions &operator=(const TRootObeysPermissions &) = delete;

    // True when permissions now stop this thread.
    bool Holds() const { return FHolds; }
    QString SkipReason() const { return FSkipReason; }

private:
    struct Data {
        __user_cap_data_struct Set[_LINUX_CAPABILITY_U32S_3];
    };
    static bool Get(Data &AData)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, AData.Set) == 0;
    }
    static bool Put(const Data &AData)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, AData.Set) == 0;
    }

    Data FSaved{};
    QString FSkipReason;
    bool FDropped = false;
    bool FHolds = false;
};

} // namespace qftest

#define QF_SKIP_UNLESS_PERMISSIONS_HOLD(guard)                                                               \
    do {                                                                                                     \
        if (!(guard).Holds())                                                                                \
            QSKIP(qPrintable((guard).SkipReason()));                                                         \
    } while (false)

#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread lacks CAP_NET_BIND_SERVICE, as any ordinary user does: the
// system refuses it the ports below its unprivileged start. Threads started before keep theirs.
// A user without the right has nothing to drop; engaged() says whether the thread now lacks it.
class WithoutLowPortRight {
public:
    WithoutLowPortRight()
    {
        if (!read())
            return;
        m_hadRight = (m_data[0].effective & bit) != 0;
        if (!m_hadRight) {
            m_engaged = true;
            return;
        }
        __user_cap_data_struct dropped[2] = {m_data[0], m_data[1]};
        dropped[0].effective &= ~bit;
        m_engaged = write(dropped);
    }
    ~WithoutLowPortRight()
    {
        if (m_hadRight && m_engaged)
            static_cast<void>(write(m_data));
    }
    WithoutLowPortRight(const WithoutLowPortRight&) = delete;
    WithoutLowPortRight& operator=(const WithoutLowPortRight&) = delete;

    bool engaged() const { return m_engaged; }

private:
    static constexpr __u32 bit = 1u << CAP_NET_BIND_SERVICE;

    bool read()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, m_data) == 0;
    }
    static bool write(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct m_data[2] = {};
    bool m_hadRight = false;
    bool m_engaged = false;
};

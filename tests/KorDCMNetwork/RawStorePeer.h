#pragma once

#include <QByteArray>
#include <QPair>

#include <algorithm>
#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

// A storage sender written against the wire format itself, so it can send what no DICOM toolkit
// would: data that is no data set, a data set that is not the instance its request names, a request
// it never finishes, or nothing at all. It proposes secondary capture images in implicit little endian.
class RawStorePeer {
public:
    inline static const QByteArray secondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
    inline static const QByteArray implicitLittleEndian = "1.2.840.10008.1.2";

    RawStorePeer(qint32 port, QByteArray calledTitle) : m_calledTitle(std::move(calledTitle))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<quint16>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0;
        const timeval timeout{30, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }
    ~RawStorePeer() { ::close(m_socket); }
    RawStorePeer(const RawStorePeer&) = delete;
    RawStorePeer& operator=(const RawStorePeer&) = delete;

    // A data element in implicit little endian, its value padded to an even length.
    static QByteArray element(quint16 group, quint16 number, QByteArray value, char pad = ' ')
    {
        if (value.size() % 2)
            value.append(pad);
        QByteArray bytes;
        for (const quint32 part : {quint32(group), quint32(number)})
            bytes.append(char(part & 0xff)).append(char(part >> 8));
        const quint32 length = static_cast<quint32>(value.size());
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((length >> shift) & 0xff));
        return bytes + value;
    }
    static QByteArray uidElement(quint16 group, quint16 number, const QByteArray& uid)
    {
        return element(group, number, uid, '\0');
    }
    // The SOP Class and SOP Instance UIDs of a data set, its first elements.
    static QByteArray identity(const QByteArray& sopInstance, const QByteArray& sopClass = secondaryCapture)
    {
        return uidElement(0x0008, 0x0016, sopClass) + uidElement(0x0008, 0x0018, sopInstance);
    }

    bool connected() const { return m_connected; }
    // Whether bytes from the listener wait to be read: on loopback they arrive as they are sent.
    bool hasBytesWaiting() const
    {
        int count = 0;
        return ::ioctl(m_socket, FIONREAD, &count) == 0 && count > 0;
    }

    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            sent += written;
        }
        return true;
    }

    // The next PDU: its type and body; type 0 when the connection ended first.
    QPair<int, QByteArray> receive()
    {
        const QByteArray header = read(6);
        if (header.size() < 6)
            return {0, {}};
        return {quint8(header.at(0)), read(static_cast<qsizetype>(readBigEndian(header, 2, 4)))};
    }

    static QByteArray associationRequest(const QByteArray& calledTitle, quint16 protocolVersion = 1)
    {
        const auto item = [](char type, const QByteArray& body) { return bytes({type, 0}) + bigEndian(quint32(body.size()), 2) + body; };
        const QByteArray context = bytes({1, 0, 0, 0}) + item(0x30, secondaryCapture) + item(0x40, implicitLittleEndian);
        const QByteArray user = item(0x51, bigEndian(16384, 4)) + item(0x52, "1.2.826.0.1.3680043.2.1143.99");
        const QByteArray body = bigEndian(protocolVersion, 2) + QByteArray(2, 0) + calledTitle.leftJustified(16, ' ')
                                + QByteArray("RAWPEER").leftJustified(16, ' ') + QByteArray(32, 0)
                                + item(0x10, "1.2.840.10008.3.1.1.1") + item(0x20, context) + item(0x50, user);
        return bytes({1, 0}) + bigEndian(quint32(body.size()), 4) + body;
    }

    // Opens an association with the called title given at construction.
    bool associate() { return send(associationRequest(m_calledTitle)) && receive().first == 0x02; }

    // Sends a C-STORE request naming the instance, with the bytes as its data set; the status of
    // the response, or -1 when none came.
    int store(const QByteArray& sopInstance, const QByteArray& dataSet, const QByteArray& sopClass = secondaryCapture)
    {
        const QByteArray fields = uidElement(0, 0x0002, sopClass) + usElement(0x0100, 0x0001) + usElement(0x0110, ++m_messageId)
                                  + usElement(0x0700, 0) + usElement(0x0800, 0x0000) + uidElement(0, 0x1000, sopInstance);
        const QByteArray command = element(0, 0x0000, littleEndian(quint32(fields.size()))) + fields;
        if (!send(dataPdu(command, 0x03)) || !send(dataPdu(dataSet, 0x02)))
            return -1;
        for (auto pdu = receive(); pdu.first == 0x04; pdu = receive()) {
            // One PDV: length, context id, control header, then the command's elements.
            const QByteArray response = pdu.second.mid(6);
            for (qsizetype at = 0; at + 8 <= response.size();) {
                const quint32 tag = quint32(quint8(response[at + 2])) | quint32(quint8(response[at + 3])) << 8;
                const quint32 length = quint32(quint8(response[at + 4])) | quint32(quint8(response[at + 5])) << 8
                                       | quint32(quint8(response[at + 6])) << 16 | quint32(quint8(response[at + 7])) << 24;
                if (tag == 0x0900 && length == 2)
                    return quint8(response[at + 8]) | quint8(response[at + 9]) << 8;
                at += 8 + length;
            }
        }
        return -1;
    }

    bool release() { return send(bytes({5, 0, 0, 0, 0, 4, 0, 0, 0, 0})) && receive().first == 0x06; }

    // True when the listener closed the connection: the end of the stream arrives, before the
    // peer's own receive timeout runs out.
    bool closedByListener()
    {
        char byte = 0;
        return ::recv(m_socket, &byte, 1, 0) == 0;
    }

private:
    static QByteArray bytes(std::initializer_list<char> values) { return QByteArray(values.begin(), qsizetype(values.size())); }
    static QByteArray usElement(quint16 number, quint16 value)
    {
        return element(0x0000, number, bytes({char(value & 0xff), char(value >> 8)}));
    }
    static QByteArray bigEndian(quint32 value, int count)
    {
        QByteArray out;
        for (int index = count - 1; index >= 0; --index)
            out.append(char((value >> (8 * index)) & 0xff));
        return out;
    }
    static QByteArray littleEndian(quint32 value)
    {
        QByteArray out = bigEndian(value, 4);
        std::reverse(out.begin(), out.end());
        return out;
    }
    static quint32 readBigEndian(const QByteArray& bytes, int at, int count)
    {
        quint32 value = 0;
        for (int index = 0; index < count; ++index)
            value = (value << 8) | quint8(bytes.at(at + index));
        return value;
    }

    // The data in PDUs small enough for any receiver; the last one's control header says so.
    static QByteArray dataPdu(const QByteArray& data, char control)
    {
        constexpr qsizetype fragment = 16000;
        QByteArray pdus;
        qsizetype at = 0;
        do {
            const QByteArray part = data.mid(at, fragment);
            at += part.size();
            const char header = at < data.size() ? char(control & ~0x02) : control;
            const QByteArray pdv = bigEndian(quint32(part.size() + 2), 4) + bytes({1, header}) + part;
            pdus += bytes({4, 0}) + bigEndian(quint32(pdv.size()), 4) + pdv;
        } while (at < data.size());
        return pdus;
    }
    QByteArray read(qsizetype count)
    {
        QByteArray bytes(count, 0);
        qsizetype got = 0;
        while (got < count) {
            const ssize_t read = ::recv(m_socket, bytes.data() + got, size_t(count - got), 0);
            if (read <= 0)
                break;
            got += read;
        }
        bytes.resize(got);
        return bytes;
    }

    QByteArray m_calledTitle;
    int m_socket = -1;
    bool m_connected = false;
    quint16 m_messageId = 0;
};

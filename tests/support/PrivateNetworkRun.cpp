// Runs a program in a network namespace of its own with nothing but loopback:
//     PrivateNetworkRun <program> [arguments...]
// Tests and benchmarks whose peers listen on every interface run through it.
#include "tests/support/PrivateNetwork.h"

#include <QByteArray>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    QStringList arguments;
    for (int index = 2; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    const QStringList command =
        PrivateNetwork::command(PrivateNetwork::Kind::offline, QString(), QString::fromLocal8Bit(argv[1]), arguments);

    std::vector<QByteArray> words;
    for (const QString& word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char*> pointers;
    for (QByteArray& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    execvp(pointers.front(), pointers.data());
    std::perror("PrivateNetworkRun: cannot run unshare");
    return 127;
}

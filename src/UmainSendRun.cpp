// The send run from the Start button: the run itself and its stages are run::SendRun's; the
// window keeps Start disabled meanwhile and ends the program as the run's end asks.

#include <utility>

#include "Umain.h"
#include "run/UnattendedRun.h"

using platform::application;

void TForm1::ButtonStartClick() {
    SetStartEnabled(false);
    // Start comes back on every way out of the run, an exception's included.
    struct EnableStart {
        TForm1& form;
        ~EnableStart() { form.SetStartEnabled(true); }
    } enableStart{*this};
    if (AutoMode) {
        ExitStatus = 1; // until the run has delivered
    }
    const run::RunEnd end = Run.Send();
    // A delivery ends the program; an unattended one ends after any run, a cancelled one through
    // RunAutoMode.
    const bool delivered = end == run::RunEnd::Delivered || end == run::RunEnd::DeliveredInPart;
    if (delivered || AutoMode) {
        ExitStatus = run::ExitStatusOf(end);
    }
    if (delivered || (AutoMode && end == run::RunEnd::Stopped)) {
        application().Terminate();
    }
}

bool TForm1::GpgPresent() const {
    return run::SendRun::GpgPresent();
}

int TForm1::ZipDataFiles(Text& archivePath, std::int64_t& archiveSize) {
    return Run.ZipDataFiles(archivePath, archiveSize);
}

int TForm1::EncryptArchive(Text& archivePath, std::int64_t& archiveSize) {
    return Run.EncryptArchive(archivePath, archiveSize);
}

bool TForm1::ConfigureFtpClient(Text& errorText) {
    return Run.ConfigureFtpClient(errorText);
}

bool TForm1::UploadFile(const Text& archivePath, Text& remoteName) {
    return Run.UploadFile(archivePath, remoteName);
}

int TForm1::VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize) {
    return Run.VerifyUploadSize(remoteName, archiveSize);
}

bool TForm1::DeleteDataFiles() {
    return Run.DeleteDataFiles();
}

bool TForm1::MoveDataFiles() {
    return Run.MoveDataFiles();
}

void TForm1::WriteLog(Text text, bool stamp) {
    Run.Log.WriteLog(std::move(text), stamp);
}

void TForm1::TrimLog() {
    Run.Log.TrimLog();
}

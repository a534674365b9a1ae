#pragma once
// Setup.ini: every persistent setting of the program, in section "Setup".
// Every read opens the file anew and every write replaces only its key, so
// a value written by one window is seen by the next read anywhere. Nothing
// is cached.

#include <QString>

class Settings {
  public:
    // Settings stored in the given file; the data folders default relative
    // to programDir.
    Settings(QString iniPath, QString programDir);

    // The settings of this installation: Setup.ini beside the program when
    // the program's folder is writable and holds a portable install (such as
    // the build tree), else $XDG_CONFIG_HOME/tessaly/Setup.ini (an installed
    // program: a folder it may not write, or the installed layout of
    // ProgramPlaces).
    static Settings ForProgram(const QString& programDir);

    const QString& IniPath() const { return iniPath_; }
    const QString& ProgramDir() const { return programDir_; }
    // The read-only data (PlacesFor): beside the program, or the installed
    // prefix's share/tessaly; no trailing slash.
    const QString& DataDir() const { return dataDir_; }
    // True when the settings live in the user's config folder because the
    // program is installed.
    bool Installed() const { return installed_; }
    // True for a portable install that may replace its own files: settings
    // beside the program, its folder writable, and not the installed layout.
    bool Portable() const;

    // Default output folders, computed at every read and never created:
    // portable: <programDir>/OutputVideo/ (OutputPicture/) when that folder
    //   exists, else <programDir>/;
    // installed: <Videos>/Tessaly/ (<Pictures>/Tessaly/) when that folder
    //   exists, else <Videos>/ (<Pictures>/), the XDG user folders.
    // Destination of converted videos.
    QString OutputDIR() const;
    void SetOutputDIR(const QString& folder);
    // Folder of snapshots; the installed default also when the program's
    // folder is not writable.
    QString SnapDIR() const;
    void SetSnapDIR(const QString& folder);
    // "JPEG" selects JPEG snapshots; any other value BMP.
    QString Snap() const;
    void SetSnap(const QString& format);
    bool SnapIsJpeg() const { return Snap() == QLatin1String("JPEG"); }
    QString SoundFile() const;
    void SetSoundFile(const QString& path);
    bool Sound() const;
    void SetSound(bool on);
    // 0 Idle .. 5 Highest; values above 5 read as 5, below 0 as 0.
    int ThreadMode() const;
    void SetThreadMode(int mode);
    bool Updata() const;
    void SetUpdata(bool on);
    // 0 every day, 1 every week, 2 every month.
    int Autoupdata() const;
    void SetAutoupdata(int interval);
    QString Date() const;
    void SetDate(const QString& isoDate);
    int DateCount() const;
    void SetDateCount(int count);
    QString Logo() const;
    void SetLogo(const QString& path);
    QString ScrollTip() const;
    void SetScrollTip(const QString& shown);

    // Any key of section "Setup", for settings added by later windows.
    QString ReadText(const QString& key, const QString& fallback) const;
    int ReadInt(const QString& key, int fallback) const;
    bool ReadBool(const QString& key, bool fallback) const;
    void WriteText(const QString& key, const QString& value);
    void WriteInt(const QString& key, int value);
    void WriteBool(const QString& key, bool value);

  private:
    QString iniPath_;
    QString programDir_;
    QString dataDir_;
    bool installed_ = false;
};

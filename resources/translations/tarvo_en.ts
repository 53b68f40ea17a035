<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AdjustProp</name>
    <message>
        <source>Nicht ausgelesen...</source>
        <translation>Not requested...</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>L / -</source>
        <translation>L / -</translation>
    </message>
    <message>
        <source>- / R</source>
        <translation>- / R</translation>
    </message>
    <message>
        <source>L / R</source>
        <translation>L / R</translation>
    </message>
    <message>
        <source>- / -</source>
        <translation>- / -</translation>
    </message>
    <message>
        <source>AES/EBU Frame nicht vorhanden!</source>
        <translation>No AES/EBU Frame!</translation>
    </message>
    <message>
        <source>AES/EBU Frame vorhanden!</source>
        <translation>AES/EBU Frame OK!</translation>
    </message>
</context>
<context>
    <name>DatabaseEdits</name>
    <message>
        <source>Das Verzeichnis &apos;%1&apos; kann nicht angelegt werden! Der Name existiert schon.</source>
        <translation>The folder &apos;%1&apos; cannot be created! The name exists already.</translation>
    </message>
    <message>
        <source>Das Verzeichnis &apos;%1&apos; kann nicht angelegt werden! %2</source>
        <translation>The folder &apos;%1&apos; cannot be created! %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht in &apos;%2&apos; umbenannt werden. Der Zielname existiert schon.</source>
        <translation>&apos;%1&apos; cannot be renamed to &apos;%2&apos;. The new name exists already.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht in &apos;%2&apos; umbenannt werden. %3</source>
        <translation>&apos;%1&apos; cannot be renamed to &apos;%2&apos;. %3</translation>
    </message>
    <message>
        <source>Bitte geben Sie einen Namen ein.</source>
        <translation>Please enter a name.</translation>
    </message>
    <message>
        <source>Ungültiger Name &apos;%1&apos; ( &apos;/&apos;, &apos;\&apos;, &apos;.&apos; und &apos;..&apos; sind nicht erlaubt ).</source>
        <translation>Invalid name &apos;%1&apos; ( &apos;/&apos;, &apos;\&apos;, &apos;.&apos; and &apos;..&apos; are not allowed ).</translation>
    </message>
    <message>
        <source>Ungültiger Name &apos;%1&apos; ( &lt; &gt; : &quot; | ? * und Steuerzeichen sind nicht erlaubt ).</source>
        <translation>Invalid name &apos;%1&apos; ( &lt; &gt; : &quot; | ? * and control characters are not allowed ).</translation>
    </message>
    <message>
        <source>Ungültiger Encoder Name ( &apos;-&apos; ist ein ungültiges Zeichen ).</source>
        <translation>Invalid encoder name ( &apos;-&apos; is not allowed ).</translation>
    </message>
    <message>
        <source>Der Name &apos;%1&apos; ist zu lang ( Standort und Encoder zusammen höchstens 231 Zeichen ).</source>
        <translation>The name &apos;%1&apos; is too long ( location and encoder together at most 231 characters ).</translation>
    </message>
    <message>
        <source>Ungültiger Name &apos;%1&apos; ( kein Leerzeichen am Anfang oder Ende, kein &apos;.&apos; am Ende ).</source>
        <translation>Invalid name &apos;%1&apos; ( no blank at the start or end, no &apos;.&apos; at the end ).</translation>
    </message>
</context>
<context>
    <name>LinkMessages</name>
    <message>
        <source>Keine Antwort vom Gerät ( Timeout )!</source>
        <translation>No answer from the device ( timeout )!</translation>
    </message>
    <message>
        <source>Falsche Antwort vom Gerät ( %1 anstatt %2 ).</source>
        <translation>Wrong answer from the device ( %1 instead of %2 ).</translation>
    </message>
    <message>
        <source>Fehlerhafte Antwort vom Gerät ( CRC )!</source>
        <translation>Damaged answer from the device ( CRC )!</translation>
    </message>
    <message>
        <source>Gerät meldet Fehler ( Code %1 )!</source>
        <translation>The device reports an error ( code %1 )!</translation>
    </message>
    <message>
        <source>Keine Verbindung zu &apos;%1/%2&apos; auf Port &apos;%3&apos;!</source>
        <translation>No connection to &apos;%1/%2&apos; on port &apos;%3&apos;!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht geöffnet werden ( Zugriff verweigert: Mitglied der Gruppe &apos;%2&apos; werden )!</source>
        <translation>&apos;%1&apos; cannot be opened ( access denied: join the group &apos;%2&apos; )!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht geöffnet werden ( belegt von einem anderen Programm )!</source>
        <translation>&apos;%1&apos; cannot be opened ( in use by another program )!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht geöffnet werden!</source>
        <translation>&apos;%1&apos; cannot be opened!</translation>
    </message>
</context>
<context>
    <name>PresetFields</name>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Auto digital</source>
        <translation>Auto digital</translation>
    </message>
    <message>
        <source>MPX</source>
        <translation>MPX</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Pilot</source>
        <translation>Pilot</translation>
    </message>
    <message>
        <source>SCA1</source>
        <translation>SCA1</translation>
    </message>
    <message>
        <source>SCA2</source>
        <translation>SCA2</translation>
    </message>
    <message>
        <source>SCA1+2</source>
        <translation>SCA1+2</translation>
    </message>
    <message>
        <source>Sinus</source>
        <translation>Sinus</translation>
    </message>
    <message>
        <source>Rechteck</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Mono-L</source>
        <translation>Mono-L</translation>
    </message>
    <message>
        <source>Mono-R</source>
        <translation>Mono-R</translation>
    </message>
    <message>
        <source>Testton</source>
        <translation>Testtone</translation>
    </message>
    <message>
        <source>50us</source>
        <translation>50us</translation>
    </message>
    <message>
        <source>75us</source>
        <translation>75us</translation>
    </message>
    <message>
        <source>Rechts = Links</source>
        <translation>Right = Left</translation>
    </message>
    <message>
        <source>Rechts = - Links</source>
        <translation>Right = - Left</translation>
    </message>
    <message>
        <source>400 Hz</source>
        <translation>400 Hz</translation>
    </message>
    <message>
        <source>500 Hz</source>
        <translation>500 Hz</translation>
    </message>
    <message>
        <source>1 kHz</source>
        <translation>1 kHz</translation>
    </message>
    <message>
        <source>4 kHz</source>
        <translation>4 kHz</translation>
    </message>
    <message>
        <source>8 kHz</source>
        <translation>8 kHz</translation>
    </message>
    <message>
        <source>15 kHz</source>
        <translation>15 kHz</translation>
    </message>
    <message>
        <source>dBu ( -18 bis +18 dBu )</source>
        <translation>dBu ( -18 to +18 dBu )</translation>
    </message>
    <message>
        <source>dBu ( -18 bis -6,1dBu )</source>
        <translation>dBu ( -18 to -6,1dBu )</translation>
    </message>
    <message>
        <source>kHz ( %1 bis %2 kHz )</source>
        <translation>kHz ( %1 to %2 kHz )</translation>
    </message>
</context>
<context>
    <name>StatusNoticeDlg</name>
    <message>
        <source>RTC wird gelesen...</source>
        <translation>Reading RTC...</translation>
    </message>
    <message>
        <source>RTC wird geschrieben...</source>
        <translation>Writing RTC...</translation>
    </message>
    <message>
        <source>Preset wird gelesen...</source>
        <translation>Reading Preset...</translation>
    </message>
    <message>
        <source>Preset wird geschrieben...</source>
        <translation>Writing Preset...</translation>
    </message>
    <message>
        <source>Device wird gelesen...</source>
        <translation>Reading Device...</translation>
    </message>
    <message>
        <source>Device wird geschrieben...</source>
        <translation>Writing Device...</translation>
    </message>
    <message>
        <source>Wird abgebrochen...</source>
        <translation>Cancelling...</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Konfiguration von Tarvo FM-Stereo-Encodern: Standorte, Encoder und ihre Presets.</source>
        <translation>Configuration of Tarvo FM stereo encoders: locations, encoders and their presets.</translation>
    </message>
    <message>
        <source>Ordner mit der Datenbank LocationData.</source>
        <translation>Folder holding the LocationData database.</translation>
    </message>
    <message>
        <source>Funktionen der LEDs, Relais und Schalteingänge von Tarvo FM-Stereo-Encodern zuordnen und senden.</source>
        <translation>Assigns and sends the functions of the LEDs, relays and switching inputs of Tarvo FM stereo encoders.</translation>
    </message>
    <message>
        <source>Öffnet auch die Encoder-Übersicht.</source>
        <translation>Opens the encoder overview as well.</translation>
    </message>
</context>
<context>
    <name>tarvo::compare::RecordDiff</name>
    <message>
        <source>Reserviert (Bytes %1)</source>
        <translation>Reserved (bytes %1)</translation>
    </message>
</context>
<context>
    <name>tarvo::controls::CAboutDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tarvo::controls::CEditValueDlg</name>
    <message>
        <source>Wert:</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Daten</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarvo::controls::PortLog</name>
    <message>
        <source>Port Log</source>
        <translation>Port Log</translation>
    </message>
    <message>
        <source>Gesendete und empfangene Frames</source>
        <translation>Frames sent and received</translation>
    </message>
    <message>
        <source>&amp;Löschen</source>
        <translation>&amp;Clear</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Log File (*.txt)</source>
        <translation>Log File (*.txt)</translation>
    </message>
    <message>
        <source>Log Datei (*.txt)</source>
        <translation>Log File (*.txt)</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht gespeichert werden: %2</source>
        <translation>&apos;%1&apos; cannot be saved: %2</translation>
    </message>
</context>
<context>
    <name>tarvo::controls::ProgramStart</name>
    <message>
        <source>%1 braucht eine grafische Sitzung (X11 oder Wayland), hier ist keine Anzeige gesetzt. Über SSH: ssh -X; ohne Fenster: tarvoctl --help; %1 --help nennt die Optionen.</source>
        <translation>%1 needs a graphical session (X11 or Wayland) and no display is set here. Over SSH: ssh -X; without windows: tarvoctl --help; %1 --help lists the options.</translation>
    </message>
</context>
<context>
    <name>tarvo::measure::CLevelMeter</name>
    <message>
        <source>Kanal %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>%1: %2 von %3</source>
        <translation>%1: %2 of %3</translation>
    </message>
</context>
<context>
    <name>tarvo::measure::CModulationDlg</name>
    <message>
        <source>Modulationsleistung</source>
        <translation>Modulation Power</translation>
    </message>
    <message>
        <source>Verlauf MPX-Hub</source>
        <translation>MPX deviation trend</translation>
    </message>
    <message>
        <source>[ kHz ]</source>
        <translation>[ kHz ]</translation>
    </message>
    <message>
        <source>[ Sekunden ]</source>
        <translation>[ Seconds ]</translation>
    </message>
    <message>
        <source>Links / Rechts</source>
        <translation>Left / Right</translation>
    </message>
    <message>
        <source>Hub Links / Rechts</source>
        <translation>Deviation left / right</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarvo::measure::CTrendChart</name>
    <message>
        <source>Bereich %1 bis %2 %3</source>
        <translation>Range %1 to %2 %3</translation>
    </message>
    <message>
        <source>Keine Werte; %1</source>
        <translation>No values; %1</translation>
    </message>
    <message>
        <source>Letzter Wert %1 %2; %3</source>
        <translation>Last value %1 %2; %3</translation>
    </message>
</context>
<context>
    <name>tarvo::overview::OverviewDlg</name>
    <message>
        <source>Nur &amp;Probleme</source>
        <translation>Problems &amp;only</translation>
    </message>
    <message>
        <source>&amp;Aktualisieren</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Abbre&amp;chen</source>
        <translation>Cance&amp;l</translation>
    </message>
    <message>
        <source>&amp;Sichern...</source>
        <translation>&amp;Back up...</translation>
    </message>
    <message>
        <source>&amp;Uhr stellen</source>
        <translation>Set cloc&amp;k</translation>
    </message>
    <message>
        <source>P&amp;rüfen</source>
        <translation>&amp;Audit</translation>
    </message>
    <message>
        <source>Plan an&amp;wenden</source>
        <translation>Apply &amp;plan</translation>
    </message>
    <message>
        <source>Plan angewandt</source>
        <translation>Plan applied</translation>
    </message>
    <message>
        <source>&amp;Exportieren...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>Encoder-Übersicht</source>
        <translation>Encoder overview</translation>
    </message>
    <message>
        <source>Nicht erreichbar, Uhr mehr als %1 s daneben oder Abweichung von den Dateien</source>
        <translation>Unreachable, clock off by more than %1 s, or differing from the files</translation>
    </message>
    <message>
        <source>Encoder</source>
        <translation>Encoder</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>Parallele &amp;Verbindungen:</source>
        <translation>Parallel &amp;connections:</translation>
    </message>
    <message>
        <source>Standort oder Encoder</source>
        <translation>Location or encoder</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message numerus="yes">
        <source>%n Encoder</source>
        <translation>
            <numerusform>%n encoder</numerusform>
            <numerusform>%n encoders</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Encoder werden bearbeitet...</source>
        <translation>Working on %1 encoders...</translation>
    </message>
    <message>
        <source>Wird abgebrochen...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>Aktualisiert</source>
        <translation>Refreshed</translation>
    </message>
    <message>
        <source>Uhr gestellt</source>
        <translation>Clock set</translation>
    </message>
    <message>
        <source>Gesichert</source>
        <translation>Backed up</translation>
    </message>
    <message>
        <source>Geprüft</source>
        <translation>Audited</translation>
    </message>
    <message>
        <source>%1: %2 Encoder, %3 OK, %4 fehlgeschlagen</source>
        <translation>%1: %2 encoders, %3 OK, %4 failed</translation>
    </message>
    <message>
        <source>, %1 nicht begonnen</source>
        <translation>, %1 not started</translation>
    </message>
    <message>
        <source>Sichern in</source>
        <translation>Back up into</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht gespeichert werden.</source>
        <translation>&apos;%1&apos; cannot be saved.</translation>
    </message>
    <message>
        <source>, 1 weicht ab</source>
        <translation>, 1 differs</translation>
    </message>
    <message>
        <source>, %1 weichen ab</source>
        <translation>, %1 differ</translation>
    </message>
</context>
<context>
    <name>tarvo::overview::OverviewTable</name>
    <message>
        <source>wartet</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>läuft</source>
        <translation>running</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Standort</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Encoder</source>
        <translation>Encoder</translation>
    </message>
    <message>
        <source>Verbindung</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Uhr</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>Abweichung</source>
        <translation>Drift</translation>
    </message>
    <message>
        <source>Aktives Preset</source>
        <translation>Active preset</translation>
    </message>
    <message>
        <source>Verwendeter Eingang</source>
        <translation>Input in use</translation>
    </message>
    <message>
        <source>Abweichung von Dateien</source>
        <translation>Differing from files</translation>
    </message>
    <message>
        <source>Zuletzt gesehen</source>
        <translation>Last seen</translation>
    </message>
    <message>
        <source>weicht ab: 1 Feld</source>
        <translation>differs: 1 field</translation>
    </message>
    <message>
        <source>weicht ab: %1 Felder</source>
        <translation>differs: %1 fields</translation>
    </message>
    <message>
        <source>nicht aktualisiert</source>
        <translation>not refreshed</translation>
    </message>
    <message>
        <source>Abgebrochen, bevor dieser Encoder an der Reihe war: die Werte sind von vorher.</source>
        <translation>Cancelled before this encoder&apos;s turn: the values are from before.</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>Preset %1</translation>
    </message>
    <message>
        <source>%1: Datei fehlt</source>
        <translation>%1: file missing</translation>
    </message>
    <message>
        <source>%1 %2: Datei %3, Encoder %4</source>
        <translation>%1 %2: file %3, encoder %4</translation>
        <source>Preset laut Plan</source>
        <translation>Planned preset</translation>
    </message>
    <message>
        <source>Nächster Wechsel</source>
        <translation>Next switch</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::AdjustProp</name>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>kHz</source>
        <translation>kHz</translation>
    </message>
    <message>
        <source>dBu</source>
        <translation>dBu</translation>
    </message>
    <message>
        <source>Englisch</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>German</translation>
    </message>
    <message>
        <source>Digitale Kanäle</source>
        <translation>Digital channels</translation>
    </message>
    <message>
        <source>Analoge Kanäle</source>
        <translation>Analog channels</translation>
    </message>
    <message>
        <source>Verwendeter Eingang</source>
        <translation>Input in use</translation>
    </message>
    <message>
        <source>AES/EBU Frame</source>
        <translation>AES/EBU Frame</translation>
    </message>
    <message>
        <source>Einheit:</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>Sprache:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Empfindlichkeit bei &amp;40 kHz:</source>
        <translation>Sensitivity at &amp;40 kHz:</translation>
    </message>
    <message>
        <source>dBu ( -18 bis +18 dBu )</source>
        <translation>dBu ( -18 to +18 dBu )</translation>
    </message>
    <message>
        <source>Aktuell verwendeter Eingang</source>
        <translation>Currently used Input</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Geben Sie bitte eine Zahl ein.</source>
        <translation>Please enter a number.</translation>
    </message>
    <message>
        <source>Pre&amp;set:</source>
        <translation>Pre&amp;set:</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::COMProp</name>
    <message>
        <source>Schnittstellen</source>
        <translation>Interfaces</translation>
    </message>
    <message>
        <source>&amp;Front:</source>
        <translation>Fro&amp;nt:</translation>
    </message>
    <message>
        <source>DTE&amp;1:</source>
        <translation>DTE&amp;1:</translation>
    </message>
    <message>
        <source>DTE&amp;2:</source>
        <translation>DTE&amp;2:</translation>
    </message>
    <message>
        <source>DTE&amp;3:</source>
        <translation>DTE&amp;3:</translation>
    </message>
    <message>
        <source>Antwort</source>
        <translation>Response</translation>
    </message>
    <message>
        <source>Antwort %1</source>
        <translation>Response %1</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::InputProp</name>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>SCA 1</source>
        <translation>SCA 1</translation>
    </message>
    <message>
        <source>SCA 2</source>
        <translation>SCA 2</translation>
    </message>
    <message>
        <source>SCA 1+2</source>
        <translation>SCA 1+2</translation>
    </message>
    <message>
        <source>&amp;SCA:</source>
        <translation>&amp;SCA:</translation>
    </message>
    <message>
        <source>SCA</source>
        <translation>SCA</translation>
    </message>
    <message>
        <source>&amp;Quelle:</source>
        <translation>S&amp;ource:</translation>
    </message>
    <message>
        <source>Pe&amp;gel:</source>
        <translation>&amp;Level:</translation>
    </message>
    <message>
        <source>AES Empf&amp;indlichkeit:</source>
        <translation>AES Sens&amp;itivity:</translation>
    </message>
    <message>
        <source>dBFS ( -20 bis 0 dBFS ) </source>
        <translation>dBFS ( -20 to 0 dBFS ) </translation>
    </message>
    <message>
        <source>dB ( -6 bis +6 dB )</source>
        <translation>dB ( -6 to +6 dB )</translation>
    </message>
    <message>
        <source>SCA&amp;1 Verstärkung:</source>
        <translation>SCA&amp;1 Gain:</translation>
    </message>
    <message>
        <source>SCA&amp;2 Verstärkung:</source>
        <translation>SCA&amp;2 Gain:</translation>
    </message>
    <message>
        <source>Sekunden ( 0 - 600 s )</source>
        <translation>Seconds ( 0 - 600 s )</translation>
    </message>
    <message>
        <source>Delay digital/analog:</source>
        <translation>Delay digital/analog:</translation>
    </message>
    <message>
        <source>Delay analog/digital:</source>
        <translation>Delay analog/digital:</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::LimitProp</name>
    <message>
        <source>Begrenzer</source>
        <translation>Limiter</translation>
    </message>
    <message>
        <source>An</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Hu&amp;b-Begrenzer:</source>
        <translation>Pea&amp;k Deviation-Limiter:</translation>
    </message>
    <message>
        <source>Modulations-&amp;Leistungsbegrenzer:</source>
        <translation>&amp;Modulation Power Limiter:</translation>
    </message>
    <message>
        <source>ma&amp;ximaler Hub:</source>
        <translation>Ma&amp;ximum Deviation:</translation>
    </message>
    <message>
        <source>kHz ( 20 bis 100 kHz )</source>
        <translation>kHz ( 20 to 100 kHz )</translation>
    </message>
    <message>
        <source>maximale Modulations-Leis&amp;tung:</source>
        <translation>Maximum Modulation Ou&amp;tput:</translation>
    </message>
    <message>
        <source>dBr ( -6 bis +6 dBr )</source>
        <translation>dBr ( -6 to +6 dBr )</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::LocationProp</name>
    <message>
        <source>Standort</source>
        <translation>Location</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::ModChk</name>
    <message>
        <source>Mod Überw.</source>
        <translation>Mod Check</translation>
    </message>
    <message>
        <source>&amp;Signalisierung aktivieren</source>
        <translation>Activate &amp;signaling</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Sekunden ( 1s bis 600 s )</source>
        <translation>Seconds ( 1s to 600 s )</translation>
    </message>
    <message>
        <source>Digital:</source>
        <translation>Digital:</translation>
    </message>
    <message>
        <source>&amp;t (aus):</source>
        <translation>&amp;t (off):</translation>
    </message>
    <message>
        <source>t (e&amp;in):</source>
        <translation>t (o&amp;n):</translation>
    </message>
    <message>
        <source>Pe&amp;gel:</source>
        <translation>&amp;Level:</translation>
    </message>
    <message>
        <source>dBFS ( -55 dBFS bis 0 dBFS )</source>
        <translation>dBFS ( -55 dBFS to 0 dBFS )</translation>
    </message>
    <message>
        <source>Analog:</source>
        <translation>Analog:</translation>
    </message>
    <message>
        <source>t (a&amp;us):</source>
        <translation>t (off):</translation>
    </message>
    <message>
        <source>t (ei&amp;n):</source>
        <translation>t (&amp;on):</translation>
    </message>
    <message>
        <source>Pege&amp;l:</source>
        <translation>L&amp;evel:</translation>
    </message>
    <message>
        <source>dBu ( -40 dBu bis -6 dBu )</source>
        <translation>dBu ( -40 dBu to -6 dBu )</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::MyPropertySheet</name>
    <message>
        <source>Parameterseiten</source>
        <translation>Parameter pages</translation>
    </message>
    <message>
        <source>Folgende Werte liegen außerhalb ihres Bereichs:</source>
        <translation>The following values are outside their range:</translation>
    </message>
    <message>
        <source>Trotzdem senden?</source>
        <translation>Send anyway?</translation>
    </message>
    <message>
        <source>Trotzdem senden</source>
        <translation>Send anyway</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::OutputProp</name>
    <message>
        <source>Ausgang</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>&amp;MPX Verstärkung:</source>
        <translation>&amp;MPX Gain:</translation>
    </message>
    <message>
        <source>dB ( -6 bis 6 dB )</source>
        <translation>dB ( -6 to 6 dB )</translation>
    </message>
    <message>
        <source>AU&amp;X Ausgang:</source>
        <translation>AU&amp;X Output:</translation>
    </message>
    <message>
        <source>Pilot &amp;Status:</source>
        <translation>Pilot &amp;Status:</translation>
    </message>
    <message>
        <source>Pilot Pe&amp;gel:</source>
        <translation>Pilot &amp;Level:</translation>
    </message>
    <message>
        <source>P&amp;ilot Phase:</source>
        <translation>P&amp;ilot Phase:</translation>
    </message>
    <message>
        <source>° ( -5.0 bis 5.0 ° )</source>
        <translation>° ( -5.0 to 5.0 ° )</translation>
    </message>
    <message>
        <source>&amp;Kopfhörer:</source>
        <translation>Headph&amp;one:</translation>
    </message>
    <message>
        <source>dB ( -60.0 bis 0.0 dB )</source>
        <translation>dB ( -60.0 to 0.0 dB )</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::PModeProp</name>
    <message>
        <source>Modus</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>&amp;Modus:</source>
        <translation>Operation &amp;Mode:</translation>
    </message>
    <message>
        <source>P&amp;reemphase:</source>
        <translation>Pre&amp;emphasis:</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::ScheduleProp</name>
    <message>
        <source>Zeitplan</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>Hinzu&amp;fügen</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>Entfe&amp;rnen</source>
        <translation>Re&amp;move</translation>
    </message>
    <message>
        <source>Jetzt an&amp;wenden</source>
        <translation>Apply &amp;now</translation>
    </message>
    <message>
        <source>Einträge</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>Tage</source>
        <translation>Days</translation>
    </message>
    <message>
        <source>Uhrzeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Mo-Fr</source>
        <translation>Mon-Fri</translation>
    </message>
    <message>
        <source>Mo Di Mi Do Fr Sa So, Mo-Fr, Sa,So, täglich oder ein Datum JJJJ-MM-TT</source>
        <translation>Mon Tue Wed Thu Fri Sat Sun, Mon-Fri, Sat,Sun, daily or a date YYYY-MM-DD</translation>
    </message>
    <message>
        <source>Nächster Wechsel</source>
        <translation>Next switch</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>&amp;Tage:</source>
        <translation>&amp;Days:</translation>
    </message>
    <message>
        <source>&amp;Uhrzeit:</source>
        <translation>&amp;Time:</translation>
    </message>
    <message>
        <source>Pre&amp;set:</source>
        <translation>Pre&amp;set:</translation>
    </message>
    <message>
        <source>Zeile %1: %2
</source>
        <translation>Line %1: %2
</translation>
    </message>
    <message>
        <source>%1 kann nicht gelesen werden:
%2</source>
        <translation>%1 cannot be read:
%2</translation>
    </message>
    <message>
        <source>Nächster Wechsel: %1 auf Preset %2</source>
        <translation>Next switch: %1 to preset %2</translation>
    </message>
    <message>
        <source>Kein Wechsel geplant</source>
        <translation>No switch planned</translation>
    </message>
    <message>
        <source>Der Plan konnte nicht angewandt werden.</source>
        <translation>The plan could not be applied.</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::RTCProp</name>
    <message>
        <source>Echtzeit Uhr</source>
        <translation>Realtime Clock</translation>
    </message>
    <message>
        <source>&amp;Manuell</source>
        <translation>&amp;Manual</translation>
    </message>
    <message>
        <source>&amp;Offset ( h ):</source>
        <translation>&amp;Offset ( h ):</translation>
    </message>
    <message>
        <source>E&amp;inlesen</source>
        <translation>Re&amp;ad</translation>
    </message>
    <message>
        <source>Datum / Zeit</source>
        <translation>Date / Time</translation>
    </message>
    <message>
        <source>&amp;Zeit:</source>
        <translation>&amp;Time:</translation>
    </message>
    <message>
        <source>P&amp;C Zeit</source>
        <translation>P&amp;C Time</translation>
    </message>
    <message>
        <source>Se&amp;nden</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>Da&amp;tum:</source>
        <translation>&amp;Date:</translation>
    </message>
    <message>
        <source>Die Uhr des Encoders kann nur die Jahre %1 bis %2 halten.</source>
        <translation>The encoder&apos;s clock can only hold the years %1 to %2.</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::ShownFields</name>
    <message>
        <source>%1 (unbekannt)</source>
        <translation>%1 (unknown)</translation>
    </message>
    <message>
        <source>Geschwindigkeit</source>
        <translation>Speed</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::TestProp</name>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>M&amp;odus:</source>
        <translation>M&amp;ode:</translation>
    </message>
    <message>
        <source>&amp;Testton:</source>
        <translation>&amp;Testtone:</translation>
    </message>
    <message>
        <source>Testton Pe&amp;gel:</source>
        <translation>Testtone &amp;Level:</translation>
    </message>
</context>
<context>
    <name>tarvo::setup::CheckConn</name>
    <message>
        <source>&amp;Nochmal</source>
        <translation>Check &amp;Again</translation>
    </message>
    <message>
        <source>&amp;Fertig</source>
        <translation>&amp;Done</translation>
    </message>
    <message>
        <source>COM Test</source>
        <translation>COM Test</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Nochmal</source>
        <translation>Check Again</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>tarvo::setup::DataCom</name>
    <message>
        <source>&amp;LEDs</source>
        <translation>&amp;LEDs</translation>
    </message>
    <message>
        <source>&amp;Relais</source>
        <translation>&amp;Relais</translation>
    </message>
    <message>
        <source>&amp;Inputs</source>
        <translation>&amp;Inputs</translation>
    </message>
    <message>
        <source>&amp;ACK Frame lesen</source>
        <translation>Read &amp;ACK frame</translation>
    </message>
    <message>
        <source>&amp;Senden</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>Sc&amp;hliessen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Daten Senden</source>
        <translation>Send Data</translation>
    </message>
    <message>
        <source>LEDs senden</source>
        <translation>Send LEDs</translation>
    </message>
    <message>
        <source>Relais senden</source>
        <translation>Send relays</translation>
    </message>
    <message>
        <source>Inputs senden</source>
        <translation>Send inputs</translation>
    </message>
    <message>
        <source>ACK Frame lesen</source>
        <translation>Read ACK frame</translation>
    </message>
    <message>
        <source>Senden</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Schliessen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Gesendete Daten</source>
        <translation>Data sent</translation>
    </message>
    <message>
        <source>Daten</source>
        <translation>Data</translation>
    </message>
</context>
<context>
    <name>tarvo::setup::PortSettings</name>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Handshake</source>
        <translation>Handshake</translation>
    </message>
    <message>
        <source>Data Bits</source>
        <translation>Data Bits</translation>
    </message>
    <message>
        <source>Stop Bits</source>
        <translation>Stop Bits</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>use &amp;COM Port</source>
        <translation>use &amp;COM Port</translation>
    </message>
    <message>
        <source>use TCP/&amp;IP</source>
        <translation>use TCP/&amp;IP</translation>
    </message>
    <message>
        <source>COM Settings</source>
        <translation>COM Settings</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>Hostname</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>TCP Port</source>
        <translation>TCP Port</translation>
    </message>
    <message>
        <source>use COM Port</source>
        <translation>use COM Port</translation>
    </message>
    <message>
        <source>use TCP/IP</source>
        <translation>use TCP/IP</translation>
    </message>
    <message>
        <source>COM Port</source>
        <translation>COM Port</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>&amp;Speed:</source>
        <translation>&amp;Speed:</translation>
    </message>
    <message>
        <source>&amp;Handshake:</source>
        <translation>&amp;Handshake:</translation>
    </message>
    <message>
        <source>&amp;Data Bits:</source>
        <translation>&amp;Data Bits:</translation>
    </message>
    <message>
        <source>S&amp;top Bits:</source>
        <translation>S&amp;top Bits:</translation>
    </message>
    <message>
        <source>P&amp;arity:</source>
        <translation>P&amp;arity:</translation>
    </message>
    <message>
        <source> Network</source>
        <translation> Network</translation>
    </message>
    <message>
        <source>Host&amp;name:</source>
        <translation>Host&amp;name:</translation>
    </message>
    <message>
        <source>IP Add&amp;ress:</source>
        <translation>IP Add&amp;ress:</translation>
    </message>
    <message>
        <source>TCP P&amp;ort:</source>
        <translation>TCP P&amp;ort:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Einstellungen können nicht gespeichert werden!</source>
        <translation>The settings cannot be saved!</translation>
    </message>
</context>
<context>
    <name>tarvo::compare::CompareDlg</name>
    <message>
        <source>gesendet</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>gelesen</source>
        <translation>read</translation>
    </message>
    <message>
        <source>&amp;Encoder (live gelesen)</source>
        <translation>&amp;Encoder (read live)</translation>
    </message>
    <message>
        <source>&amp;Datenbank:</source>
        <translation>&amp;Database:</translation>
    </message>
    <message>
        <source>&amp;Verlauf:</source>
        <translation>&amp;History:</translation>
    </message>
    <message>
        <source>Ver&amp;gleichen</source>
        <translation>Co&amp;mpare</translation>
    </message>
    <message>
        <source>&amp;Alle Felder</source>
        <translation>A&amp;ll fields</translation>
    </message>
    <message>
        <source>&amp;Wiederherstellen</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>Vergleichen</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>%1 – Einstellungen</source>
        <translation>%1 – Settings</translation>
    </message>
    <message>
        <source>%1 – Preset %2</source>
        <translation>%1 – Preset %2</translation>
    </message>
    <message>
        <source>Encoder der Datenbank</source>
        <translation>Encoder of the database</translation>
    </message>
    <message>
        <source>Eintrag des Verlaufs</source>
        <translation>History entry</translation>
    </message>
    <message>
        <source>Unterschiede</source>
        <translation>Differences</translation>
    </message>
    <message>
        <source>Vergleichen mit</source>
        <translation>Compare with</translation>
    </message>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Preset:</translation>
    </message>
    <message>
        <source>Seite</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Feld</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Gespeichert</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Vergleich</source>
        <translation>Compared</translation>
    </message>
    <message>
        <source>(keine Einträge)</source>
        <translation>(no entries)</translation>
    </message>
    <message>
        <source>Der Encoder konnte nicht gelesen werden.</source>
        <translation>The encoder could not be read.</translation>
    </message>
    <message>
        <source>Encoder</source>
        <translation>Encoder</translation>
    </message>
    <message>
        <source>%1 Preset %2</source>
        <translation>%1 Preset %2</translation>
    </message>
    <message>
        <source>Der Eintrag des Verlaufs kann nicht gelesen werden.</source>
        <translation>The history entry cannot be read.</translation>
    </message>
    <message>
        <source>(nicht angezeigt)</source>
        <translation>(not shown)</translation>
    </message>
    <message>
        <source>Keine Unterschiede.</source>
        <translation>No differences.</translation>
    </message>
    <message>
        <source>1 Feld unterscheidet sich.</source>
        <translation>1 field differs.</translation>
    </message>
    <message>
        <source>%1 Felder unterscheiden sich.</source>
        <translation>%1 fields differ.</translation>
    </message>
    <message>
        <source>Dazu %1 nicht angezeigte.</source>
        <translation>Plus %1 not shown.</translation>
    </message>
    <message>
        <source>die Einstellungen von %1</source>
        <translation>the settings of %1</translation>
    </message>
    <message>
        <source>Preset %1 von %2</source>
        <translation>preset %1 of %2</translation>
    </message>
    <message>
        <source>Den Stand vom %1 in %2 übernehmen?

Er wird erst an den Encoder gesendet, wenn Sie „Senden“ drücken.</source>
        <translation>Take the state of %1 into %2?

It is sent to the encoder only when you press “Update”.</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Take over</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 … (%2 Bytes)</source>
        <translation>%1 … (%2 bytes)</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::ChangedFileBox</name>
    <message>
        <source>Die Datei „%1“ von %2 wurde inzwischen von einem anderen Programm geändert.</source>
        <translation>The file “%1” of %2 was changed by another program since it was shown.</translation>
    </message>
    <message>
        <source>Vergleichen...</source>
        <translation>Compare...</translation>
    </message>
    <message>
        <source>Neu laden</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Überschreiben</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Vergleichen</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Feld</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Die Datei ist nicht mehr vorhanden.</source>
        <translation>The file is no longer there.</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::ConfigMainDlg</name>
    <message>
        <source>%1 ist nicht mehr in der Datenbank.</source>
        <translation>%1 is no longer in the database.</translation>
    </message>
    <message>
        <source>Preset %1 von %2 wurde außerhalb geändert und neu geladen</source>
        <translation>Preset %1 of %2 was changed outside and reloaded</translation>
    </message>
    <message>
        <source>Einstellungen von %1 wurden außerhalb geändert und neu geladen</source>
        <translation>Settings of %1 were changed outside and reloaded</translation>
    </message>
    <message>
        <source>Die Datei von Preset %1 von %2 wurde außerhalb gelöscht; die Werte bleiben gezeigt</source>
        <translation>The file of preset %1 of %2 was deleted outside; its values stay shown</translation>
    </message>
    <message>
        <source>Die Datei der Einstellungen von %1 wurde außerhalb gelöscht; die Werte bleiben gezeigt</source>
        <translation>The settings file of %1 was deleted outside; its values stay shown</translation>
    </message>
    <message>
        <source>&amp;PortLog</source>
        <translation>&amp;PortLog</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Spei&amp;chern</source>
        <translation>Sa&amp;ve</translation>
    </message>
    <message>
        <source>&amp;Auslesen</source>
        <translation>&amp;Read</translation>
    </message>
    <message>
        <source>S&amp;enden</source>
        <translation>&amp;Update</translation>
    </message>
    <message>
        <source>D&amp;yn. Daten...</source>
        <translation>D&amp;yn. Data...</translation>
    </message>
    <message>
        <source>Verbindung</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Daten</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Ordner ö&amp;ffnen...</source>
        <translation>&amp;Open Folder...</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Inf&amp;o über TarvoConfig...</source>
        <translation>Inf&amp;o about TarvoConfig...</translation>
    </message>
    <message>
        <source>Ordner öffnen</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>Datenbank: %1</source>
        <translation>Database: %1</translation>
    </message>
    <message>
        <source>Geräteeinstellungen können nicht gespeichert werden: %1</source>
        <translation>Device settings cannot be saved: %1</translation>
    </message>
    <message>
        <source>Preset kann nicht gespeichert werden: %1</source>
        <translation>Preset cannot be saved: %1</translation>
    </message>
    <message>
        <source>&amp;Eigenschaften...</source>
        <translation>&amp;Properties...</translation>
    </message>
    <message>
        <source>Neuer &amp;Standort...</source>
        <translation>New &amp;Location...</translation>
    </message>
    <message>
        <source>Neuer E&amp;ncoder...</source>
        <translation>New E&amp;ncoder...</translation>
    </message>
    <message>
        <source>&amp;Umbenennen...</source>
        <translation>Re&amp;name...</translation>
    </message>
    <message>
        <source>Ent&amp;fernen...</source>
        <translation>Re&amp;move...</translation>
    </message>
    <message>
        <source>Neuer Standort</source>
        <translation>New Location</translation>
    </message>
    <message>
        <source>Name des Standorts:</source>
        <translation>Name of the location:</translation>
    </message>
    <message>
        <source>Neuer Encoder</source>
        <translation>New Encoder</translation>
    </message>
    <message>
        <source>Name des Encoders in &apos;%1&apos;:</source>
        <translation>Name of the encoder in &apos;%1&apos;:</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Neuer Name für &apos;%1&apos;:</source>
        <translation>New name for &apos;%1&apos;:</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Soll &apos;%1&apos; gelöscht werden?
Der Ordner wird in den Papierkorb verschoben.</source>
        <translation>Should &apos;%1&apos; be deleted?
The folder is moved to the trash.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; kann nicht in den Papierkorb verschoben werden.</source>
        <translation>&apos;%1&apos; cannot be moved to the trash.</translation>
    </message>
    <message>
        <source>Preset %1 von %2 gelesen (%3)</source>
        <translation>Preset %1 read from %2 (%3)</translation>
    </message>
    <message>
        <source>Preset %1 an %2 gesendet (%3)</source>
        <translation>Preset %1 sent to %2 (%3)</translation>
    </message>
    <message>
        <source>Einstellungen von %1 gelesen (%2)</source>
        <translation>Settings read from %1 (%2)</translation>
    </message>
    <message>
        <source>Einstellungen an %1 gesendet (%2)</source>
        <translation>Settings sent to %1 (%2)</translation>
    </message>
    <message>
        <source>Uhr von %1 gelesen (%2)</source>
        <translation>Clock read from %1 (%2)</translation>
    </message>
    <message>
        <source>Uhr von %1 gestellt (%2)</source>
        <translation>Clock of %1 set (%2)</translation>
    </message>
    <message>
        <source>Lesen von Preset %1 von %2</source>
        <translation>Reading Preset %1 from %2</translation>
    </message>
    <message>
        <source>Senden von Preset %1 an %2</source>
        <translation>Sending Preset %1 to %2</translation>
    </message>
    <message>
        <source>Lesen der Einstellungen von %1</source>
        <translation>Reading the settings from %1</translation>
    </message>
    <message>
        <source>Senden der Einstellungen an %1</source>
        <translation>Sending the settings to %1</translation>
    </message>
    <message>
        <source>Lesen der Uhr von %1</source>
        <translation>Reading the clock from %1</translation>
    </message>
    <message>
        <source>Stellen der Uhr von %1</source>
        <translation>Setting the clock of %1</translation>
    </message>
    <message>
        <source>%1 abgebrochen: %2 von %3 Werten geschrieben (%4)</source>
        <translation>%1 cancelled: %2 of %3 values written (%4)</translation>
    </message>
    <message>
        <source>%1 abgebrochen (%2)</source>
        <translation>%1 cancelled (%2)</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen (%2)</source>
        <translation>%1 failed (%2)</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen: %2 (%3)</source>
        <translation>%1 failed: %2 (%3)</translation>
    </message>
    <message>
        <source>Letzter Vorgang</source>
        <translation>Last operation</translation>
    </message>
    <message>
        <source>Info über TarvoConfig</source>
        <translation>About TarvoConfig</translation>
    </message>
    <message>
        <source>Programmsymbol</source>
        <translation>Program icon</translation>
    </message>
    <message>
        <source>Konfiguration von Tarvo FM-Stereo-Encodern</source>
        <translation>Configuration of Tarvo FM stereo encoders</translation>
    </message>
    <message>
        <source>&amp;Vergleichen...</source>
        <translation>&amp;Compare...</translation>
    </message>
    <message>
        <source>Ü&amp;bersicht...</source>
        <translation>&amp;Overview...</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>Vie&amp;w</translation>
    </message>
    <message>
        <source>Die Datenbank ist leer: Rechtsklick in den Baum und „Neuer Standort...“ wählen, oder eine andere mit „Datei → Ordner öffnen...“ öffnen.</source>
        <translation>The database is empty: right-click in the tree and choose “New Location...”, or open another with “File → Open Folder...”.</translation>
    </message>
    <message>
        <source>Preset %1 von %2</source>
        <translation>Preset %1 of %2</translation>
    </message>
    <message>
        <source>Einstellungen von %1</source>
        <translation>Settings of %1</translation>
    </message>
    <message>
        <source>%1 aus dem Verlauf wiederhergestellt: die Datei weicht jetzt vom Encoder ab, bis Sie „Senden“ drücken (%2)</source>
        <translation>%1 restored from the history: the file now differs from the encoder until you press “Update” (%2)</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::EncoderPropDlg</name>
    <message>
        <source>&amp;Ping</source>
        <translation>&amp;Ping</translation>
    </message>
    <message>
        <source>Nicht getestet</source>
        <translation>Not tested</translation>
    </message>
    <message>
        <source>ACK &amp;lesen:</source>
        <translation>Read &amp;ACK:</translation>
    </message>
    <message>
        <source>Encoder Eigenschaften</source>
        <translation>Generator Properties</translation>
    </message>
    <message>
        <source>TCP / IP</source>
        <translation>TCP / IP</translation>
    </message>
    <message>
        <source>IP &amp;Nummer:</source>
        <translation>IP &amp;Number:</translation>
    </message>
    <message>
        <source>&amp;TCP-Port:</source>
        <translation>&amp;TCP-Port:</translation>
    </message>
    <message>
        <source>Ping Ergebnis</source>
        <translation>Ping result</translation>
    </message>
    <message>
        <source>Verbinden über</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>P&amp;ort:</source>
        <translation>P&amp;ort:</translation>
    </message>
    <message>
        <source>&amp;Speed:</source>
        <translation>&amp;Speed:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ungültiger TCP-Port (0-65535) !</source>
        <translation>Invalid TCP-Port (0-65535) !</translation>
    </message>
    <message>
        <source>Ping läuft...</source>
        <translation>Pinging...</translation>
    </message>
    <message>
        <source>Antwort in %1ms</source>
        <translation>Answer in %1ms</translation>
    </message>
    <message>
        <source>Keine Antwort.</source>
        <translation>No Answer.</translation>
    </message>
    <message>
        <source>Ungültige IP-Adresse.</source>
        <translation>Invalid IP address.</translation>
    </message>
    <message>
        <source>Ping nicht möglich: %1</source>
        <translation>Ping not possible: %1</translation>
    </message>
    <message>
        <source>keine Berechtigung für ICMP (net.ipv4.ping_group_range oder CAP_NET_RAW)</source>
        <translation>no permission for ICMP (net.ipv4.ping_group_range or CAP_NET_RAW)</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::LocationTreeView</name>
    <message>
        <source>Standorte</source>
        <translation>Locations</translation>
    </message>
    <message>
        <source>Die Datei enthält Werte außerhalb ihrer Bereiche</source>
        <translation>The file holds values outside their ranges</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::StatusNoticeDlg</name>
    <message>
        <source>Wartet auf %1 (benutzt von %2, PID %3)…</source>
        <translation>Waiting for %1 (used by %2, PID %3)…</translation>
    </message>
    <message>
        <source>das Gerät</source>
        <translation>the encoder</translation>
    </message>
    <message>
        <source>einem anderen Programm</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>Statusanzeige</source>
        <translation>Status notice</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>

<?xml version='1.0' encoding='utf-8'?>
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
        <source>'%1' kann nicht gespeichert werden: %2</source>
        <translation>'%1' cannot be saved: %2</translation>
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
        <source>P&amp;reset:</source>
        <translation>P&amp;reset:</translation>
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
</context>
<context>
    <name>tarvo::pages::LocationProp</name>
    <message>
        <source>Standort</source>
        <translation>Location</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::MyPropertySheet</name>
    <message>
        <source>Parameterseiten</source>
        <translation>Parameter pages</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Ausgang</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Begrenzer</source>
        <translation>Limiter</translation>
    </message>
    <message>
        <source>Mod Überw.</source>
        <translation>Mod Check</translation>
    </message>
    <message>
        <source>Modus</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Schnittstellen</source>
        <translation>Interfaces</translation>
    </message>
</context>
<context>
    <name>tarvo::pages::RTCProp</name>
    <message>
        <source>Echtzeit Uhr</source>
        <translation>Realtime Clock</translation>
    </message>
    <message>
        <source>&amp;PC Zeit</source>
        <translation>&amp;PC Time</translation>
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
        <source>Sen&amp;den</source>
        <translation>Sen&amp;d</translation>
    </message>
    <message>
        <source>Datum / Zeit</source>
        <translation>Date / Time</translation>
    </message>
    <message>
        <source>D&amp;atum:</source>
        <translation>D&amp;ate:</translation>
    </message>
    <message>
        <source>&amp;Zeit:</source>
        <translation>&amp;Time:</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::CAboutDlg</name>
    <message>
        <source>Info über TarvoConfig</source>
        <translation>About TarvoConfig</translation>
    </message>
    <message>
        <source>Konfiguration von Tarvo FM-Stereo-Encodern</source>
        <translation>Configuration of Tarvo FM stereo encoders</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::ConfigMainDlg</name>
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
        <source>Name des Encoders in '%1':</source>
        <translation>Name of the encoder in '%1':</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Neuer Name für '%1':</source>
        <translation>New name for '%1':</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Soll '%1' gelöscht werden?
Der Ordner wird in den Papierkorb verschoben.</source>
        <translation>Should '%1' be deleted?
The folder is moved to the trash.</translation>
    </message>
    <message>
        <source>'%1' kann nicht in den Papierkorb verschoben werden.</source>
        <translation>'%1' cannot be moved to the trash.</translation>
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
</context>
<context>
    <name>tarvo::shell::LocationTreeView</name>
    <message>
        <source>Standorte</source>
        <translation>Locations</translation>
    </message>
</context>
<context>
    <name>tarvo::shell::StatusNoticeDlg</name>
    <message>
        <source>Statusanzeige</source>
        <translation>Status notice</translation>
    </message>
</context>
</TS>
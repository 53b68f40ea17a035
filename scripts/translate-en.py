#!/usr/bin/env python3
"""Fills the English texts of resources/translations/tarvo_en.ts from the
table below, for source texts that have no translation yet. Run it after
`cmake --build --preset dev --target update_translations` has collected new
German source texts; texts it does not know stay unfinished and are listed."""
import sys
import xml.etree.ElementTree as ET

ENGLISH = {
    # Status notice
    "RTC wird gelesen...": "Reading RTC...",
    "RTC wird geschrieben...": "Writing RTC...",
    "Preset wird gelesen...": "Reading Preset...",
    "Preset wird geschrieben...": "Writing Preset...",
    "Device wird gelesen...": "Reading Device...",
    "Device wird geschrieben...": "Writing Device...",
    "Statusanzeige": "Status notice",
    # Command line
    "Konfiguration von Tarvo FM-Stereo-Encodern: Standorte, Encoder und ihre Presets.":
        "Configuration of Tarvo FM stereo encoders: locations, encoders and their presets.",
    "Ordner mit der Datenbank LocationData.": "Folder holding the LocationData database.",
    # Port log
    "Port Log": "Port Log",
    "Gesendete und empfangene Frames": "Frames sent and received",
    "&Löschen": "&Clear",
    "Löschen": "Clear",
    "&Speichern": "&Save",
    "Speichern": "Save",
    "Log File (*.txt)": "Log File (*.txt)",
    "Log Datei (*.txt)": "Log File (*.txt)",
    "Alle Dateien (*)": "All Files (*)",
    "'%1' kann nicht gespeichert werden: %2": "'%1' cannot be saved: %2",
    # Settings page
    "Einstellungen": "Settings",
    "kHz": "kHz",
    "dBu": "dBu",
    "Englisch": "English",
    "Deutsch": "German",
    "Digitale Kanäle": "Digital channels",
    "Analoge Kanäle": "Analog channels",
    "Verwendeter Eingang": "Input in use",
    "AES/EBU Frame": "AES/EBU Frame",
    "P&reset:": "P&reset:",
    "Einheit:": "Unit:",
    "Sprache:": "Language:",
    "Empfindlichkeit bei &40 kHz:": "Sensitivity at &40 kHz:",
    "dBu ( -18 bis +18 dBu )": "dBu ( -18 to +18 dBu )",
    "Aktuell verwendeter Eingang": "Currently used Input",
    "Digital": "Digital",
    "Analog": "Analog",
    "Eingang": "Input",
    "Geben Sie bitte eine Zahl ein.": "Please enter a number.",
    "Nicht ausgelesen...": "Not requested...",
    "Aus": "Off",
    "L / -": "L / -",
    "- / R": "- / R",
    "L / R": "L / R",
    "- / -": "- / -",
    "AES/EBU Frame nicht vorhanden!": "No AES/EBU Frame!",
    "AES/EBU Frame vorhanden!": "AES/EBU Frame OK!",
    # Sheet and pages
    "Standort": "Location",
    "Parameterseiten": "Parameter pages",
    "Ausgang": "Output",
    "Begrenzer": "Limiter",
    "Mod Überw.": "Mod Check",
    "Modus": "Mode",
    "Test": "Test",
    "Schnittstellen": "Interfaces",
    "Echtzeit Uhr": "Realtime Clock",
    "&PC Zeit": "&PC Time",
    "&Manuell": "&Manual",
    "&Offset ( h ):": "&Offset ( h ):",
    "E&inlesen": "Re&ad",
    "Sen&den": "Sen&d",
    "Datum / Zeit": "Date / Time",
    "D&atum:": "D&ate:",
    "&Zeit:": "&Time:",
    # Main window
    "Info über TarvoConfig": "About TarvoConfig",
    "Konfiguration von Tarvo FM-Stereo-Encodern": "Configuration of Tarvo FM stereo encoders",
    "OK": "OK",
    "&PortLog": "&PortLog",
    "Connect": "Connect",
    "Spei&chern": "Sa&ve",
    "&Auslesen": "&Read",
    "S&enden": "&Update",
    "D&yn. Daten...": "D&yn. Data...",
    "Verbindung": "Connection",
    "Daten": "Data",
    "&Datei": "&File",
    "Ordner ö&ffnen...": "&Open Folder...",
    "&Beenden": "&Quit",
    "&Hilfe": "&Help",
    "Inf&o über TarvoConfig...": "Inf&o about TarvoConfig...",
    "Ordner öffnen": "Open Folder",
    "Datenbank: %1": "Database: %1",
    "Geräteeinstellungen können nicht gespeichert werden: %1": "Device settings cannot be saved: %1",
    "Preset kann nicht gespeichert werden: %1": "Preset cannot be saved: %1",
    "&Eigenschaften...": "&Properties...",
    "Neuer &Standort...": "New &Location...",
    "Neuer E&ncoder...": "New E&ncoder...",
    "&Umbenennen...": "Re&name...",
    "Ent&fernen...": "Re&move...",
    "Neuer Standort": "New Location",
    "Name des Standorts:": "Name of the location:",
    "Neuer Encoder": "New Encoder",
    "Name des Encoders in '%1':": "Name of the encoder in '%1':",
    "Umbenennen": "Rename",
    "Neuer Name für '%1':": "New name for '%1':",
    "Entfernen": "Remove",
    "Soll '%1' gelöscht werden?\nDer Ordner wird in den Papierkorb verschoben.":
        "Should '%1' be deleted?\nThe folder is moved to the trash.",
    "'%1' kann nicht in den Papierkorb verschoben werden.": "'%1' cannot be moved to the trash.",
    "Standorte": "Locations",
    # Encoder properties
    "&Ping": "&Ping",
    "Nicht getestet": "Not tested",
    "ACK &lesen:": "Read &ACK:",
    "Encoder Eigenschaften": "Generator Properties",
    "TCP / IP": "TCP / IP",
    "IP &Nummer:": "IP &Number:",
    "&TCP-Port:": "&TCP-Port:",
    "Ping Ergebnis": "Ping result",
    "Verbinden über": "Connection",
    "P&ort:": "P&ort:",
    "&Speed:": "&Speed:",
    "Abbrechen": "Cancel",
    "Ungültiger TCP-Port (0-65535) !": "Invalid TCP-Port (0-65535) !",
    "Ping läuft...": "Pinging...",
    "Antwort in %1ms": "Answer in %1ms",
    "Keine Antwort.": "No Answer.",
    # Measurement
    "Kanal %1": "Channel %1",
    "%1: %2 von %3": "%1: %2 of %3",
    "Modulationsleistung": "Modulation Power",
    "Verlauf MPX-Hub": "MPX deviation trend",
    "[ kHz ]": "[ kHz ]",
    "[ Sekunden ]": "[ Seconds ]",
    "Links / Rechts": "Left / Right",
    "Hub Links / Rechts": "Deviation left / right",
    "Links": "Left",
    "Rechts": "Right",
    "&Start": "&Start",
    "S&top": "S&top",
    "Abbruch": "Cancel",
    "Bereich %1 bis %2 %3": "Range %1 to %2 %3",
    "Keine Werte; %1": "No values; %1",
    "Letzter Wert %1 %2; %3": "Last value %1 %2; %3",
}

def main(path):
    tree = ET.parse(path)
    unknown = []
    for message in tree.iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        if translation.get("type") not in ("unfinished", None) and translation.text:
            continue
        if translation.text and translation.get("type") is None:
            continue
        if source in ENGLISH:
            translation.text = ENGLISH[source]
            translation.attrib.pop("type", None)
        else:
            unknown.append(source)
    tree.write(path, encoding="utf-8", xml_declaration=True)
    for source in unknown:
        print("untranslated:", source, file=sys.stderr)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/translations/tarvo_en.ts")

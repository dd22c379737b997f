<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>OrbistoTourClass</name>
    <message>
        <source>Orbisto Tour</source>
        <translation>Orbisto Tour</translation>
    </message>
    <message>
        <source>Add Panorama</source>
        <translation>Add Panorama</translation>
    </message>
    <message>
        <source>Export Flash</source>
        <translation>Export Flash</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Save Project</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Open Project</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Close Project</source>
        <translation>Close Project</translation>
    </message>
    <message>
        <source>Save Project As</source>
        <translation>Save Project As</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Toolbar</translation>
    </message>
</context>
<context>
    <name>OrbistoTour</name>
    <message>
        <source>Add a panorama picture</source>
        <translation>Add a panorama picture</translation>
    </message>
    <message>
        <source>Export the project in flash</source>
        <translation>Export the project in flash</translation>
    </message>
    <message>
        <source>Open a project</source>
        <translation>Open a project</translation>
    </message>
    <message>
        <source>Save the project</source>
        <translation>Save the project</translation>
    </message>
    <message>
        <source>Save the project as</source>
        <translation>Save the project as</translation>
    </message>
    <message>
        <source>Close the project</source>
        <translation>Close the project</translation>
    </message>
    <message>
        <source>Informations about the Orbisto Tour</source>
        <translation>Informations about the Orbisto Tour</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Save Project</translation>
    </message>
    <message>
        <source>Add picture</source>
        <translation>Add picture</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Any files</source>
        <translation>Any files</translation>
    </message>
    <message>
        <source>Add Panorama</source>
        <translation>Add Panorama</translation>
    </message>
    <message>
        <source>Opening project</source>
        <translation>Opening project</translation>
    </message>
    <message>
        <source>Export in Flash</source>
        <translation>Export in Flash</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>Exporting in Flash</source>
        <translation>Exporting in Flash</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Do you want to save changes to the project?</source>
        <translation>Do you want to save changes to the project?</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>Can&apos;t create file:</source>
        <translation>Can&apos;t create file:</translation>
    </message>
    <message>
        <source>Help/index.html</source>
        <translation>Help/index.html</translation>
    </message>
</context>
<context>
    <name>WhatsThis</name>
    <message>
        <source>learn more...</source>
        <translation>learn more...</translation>
    </message>
</context>
<context>
    <name>OrbistoSplash</name>
    <message>
        <source>A special thanks to :</source>
        <translation>A special thanks to :</translation>
    </message>
    <message>
        <source>KRPano developer</source>
        <translation>KRPano developer</translation>
    </message>
    <message>
        <source>Virtual tours built from your panoramas, by Zarvo.</source>
        <translation>Virtual tours built from your panoramas, by Zarvo.</translation>
    </message>
    <message>
        <source>This program is provided as is, without warranty of any kind. KRPano is the work and property of its developer; tours exported with it follow its licence.</source>
        <translation>This program is provided as is, without warranty of any kind. KRPano is the work and property of its developer; tours exported with it follow its licence.</translation>
    </message>
</context>
</TS>

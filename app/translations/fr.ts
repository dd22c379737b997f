<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>HelpPage</name>
    <message>
        <source>The help page could not be opened:</source>
        <translation>Impossible d&apos;ouvrir la page d&apos;aide&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ImageDef</name>
    <message>
        <source>Maker</source>
        <translation>Fabricant</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modèle</translation>
    </message>
    <message>
        <source>Exposure time</source>
        <translation>Temps d&apos;exposition</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation>Ouverture</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Date Time</source>
        <translation>Date et heure</translation>
    </message>
    <message>
        <source>Shutter speed</source>
        <translation>Vitesse d&apos;obturation</translation>
    </message>
    <message>
        <source>Exposure bias value</source>
        <translation>Correction d&apos;exposition</translation>
    </message>
    <message>
        <source>Real focal length</source>
        <translation>Focale réelle</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Hauteur</translation>
    </message>
    <message>
        <source>Focal plane res X</source>
        <translation>Résolution X du plan focal</translation>
    </message>
    <message>
        <source>Focal plane res Y</source>
        <translation>Résolution Y du plan focal</translation>
    </message>
    <message>
        <source>Focal plan res. unit</source>
        <translation>Unité de résolution du plan focal</translation>
    </message>
    <message>
        <source>Inch</source>
        <translation>Pouce</translation>
    </message>
    <message>
        <source>Cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>Focal plan res. unit: um;</source>
        <translation>Unité de résolution du plan focal&#xa0;: µm&#xa0;;</translation>
    </message>
    <message>
        <source>Um</source>
        <translation>µm</translation>
    </message>
    <message>
        <source>35mm f.length</source>
        <translation>Focale éq. 35 mm</translation>
    </message>
</context>
<context>
    <name>ORTPano</name>
    <message>
        <source>Can&apos;t create image from file :</source>
        <translation>Impossible de créer l&apos;image à partir du fichier&#xa0;:</translation>
    </message>
    <message>
        <source>This picture is grey: it must be a colour picture.</source>
        <translation>Cette image est en niveaux de gris&#xa0;: il faut une image en couleurs.</translation>
    </message>
    <message>
        <source>This picture is too large to be read.</source>
        <translation>Cette image est trop grande pour être lue.</translation>
    </message>
</context>
<context>
    <name>OrbistoSplash</name>
    <message>
        <source>A special thanks to :</source>
        <translation>Remerciements particuliers à&#xa0;:</translation>
    </message>
    <message>
        <source>KRPano developer</source>
        <translation>Développeur de KRPano</translation>
    </message>
    <message>
        <source>Virtual tours built from your panoramas, by Zarvo.</source>
        <translation>Des visites virtuelles construites à partir de vos panoramas, par Zarvo.</translation>
    </message>
    <message>
        <source>This program is provided as is, without warranty of any kind. KRPano is the work and property of its developer; tours exported with it follow its licence.</source>
        <translation>Ce programme est fourni tel quel, sans garantie d&apos;aucune sorte. KRPano est l&apos;œuvre et la propriété de son développeur&#xa0;; les visites exportées avec lui suivent sa licence.</translation>
    </message>
    <message>
        <source>Virtual tours from panoramas</source>
        <translation>Visites virtuelles à partir de panoramas</translation>
    </message>
</context>
<context>
    <name>OrbistoTour</name>
    <message>
        <source>Add a panorama picture</source>
        <translation>Ajouter une image panoramique</translation>
    </message>
    <message>
        <source>Export the project in flash</source>
        <translation>Exporter le projet en Flash</translation>
    </message>
    <message>
        <source>Open a project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <source>Save the project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Save the project as</source>
        <translation>Enregistrer le projet sous un autre nom</translation>
    </message>
    <message>
        <source>Close the project</source>
        <translation>Fermer le projet</translation>
    </message>
    <message>
        <source>Informations about the Orbisto Tour</source>
        <translation>Informations sur Orbisto Tour</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Add picture</source>
        <translation>Ajouter une image</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Any files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Add Panorama</source>
        <translation>Ajout de panoramas</translation>
    </message>
    <message>
        <source>Opening project</source>
        <translation>Ouverture du projet</translation>
    </message>
    <message>
        <source>Export in Flash</source>
        <translation>Exporter en Flash</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>Exporting in Flash</source>
        <translation>Exportation en Flash</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Do you want to save changes to the project?</source>
        <translation>Voulez-vous enregistrer les modifications du projet&#xa0;?</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existe déjà.
Voulez-vous le remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projet</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <source>Can&apos;t create file:</source>
        <translation>Impossible de créer le fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Help/index.html</source>
        <translation>Help/index.html</translation>
    </message>
</context>
<context>
    <name>OrbistoTourClass</name>
    <message>
        <source>Orbisto Tour</source>
        <translation>Orbisto Tour</translation>
    </message>
    <message>
        <source>Add Panorama</source>
        <translation>Ajouter un panorama</translation>
    </message>
    <message>
        <source>Export Flash</source>
        <translation>Exporter en Flash</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Close Project</source>
        <translation>Fermer le projet</translation>
    </message>
    <message>
        <source>Save Project As</source>
        <translation>Enregistrer le projet sous</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d&apos;outils</translation>
    </message>
</context>
<context>
    <name>ProjectFile</name>
    <message>
        <source>Can&apos;t read project file:</source>
        <translation>Impossible de lire le fichier de projet&#xa0;:</translation>
    </message>
    <message>
        <source>The file holds a document type declaration, which project files never have.</source>
        <translation>Le fichier contient une déclaration de type de document, ce qu&apos;un fichier de projet ne contient jamais.</translation>
    </message>
    <message>
        <source>Elements are nested deeper than %1 levels.</source>
        <translation>Les éléments sont imbriqués sur plus de %1 niveaux.</translation>
    </message>
    <message>
        <source>Not well-formed XML: %1 (line %2, column %3).</source>
        <translation>XML mal formé&#xa0;: %1 (ligne %2, colonne %3).</translation>
    </message>
    <message>
        <source>Not a regular file.</source>
        <translation>Ce n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Le fichier n&apos;existe pas.</translation>
    </message>
    <message>
        <source>The file is larger than %1 MB.</source>
        <translation>Le fichier dépasse %1 Mo.</translation>
    </message>
    <message>
        <source>The file holds no &quot;Project&quot; element.</source>
        <translation>Le fichier ne contient aucun élément «&#xa0;Project&#xa0;».</translation>
    </message>
</context>
<context>
    <name>QColorDialog</name>
    <message>
        <source>Hu&amp;e:</source>
        <translation>&amp;Teinte&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Sat:</source>
        <translation>&amp;Sat&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Val:</source>
        <translation>&amp;Val&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Red:</source>
        <translation>&amp;Rouge&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Green:</source>
        <translation>&amp;Vert&#xa0;:</translation>
    </message>
    <message>
        <source>Bl&amp;ue:</source>
        <translation>Ble&amp;u&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Alpha:</source>
        <translation>&amp;Alpha&#xa0;:</translation>
    </message>
</context>
<context>
    <name>THExportFlash</name>
    <message>
        <source>Can&apos;t open file:</source>
        <translation>Impossible d&apos;ouvrir le fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Can&apos;t create file:</source>
        <translation>Impossible de créer le fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Can&apos;t copy</source>
        <translation>Impossible de copier</translation>
    </message>
    <message>
        <source>to</source>
        <translation>vers</translation>
    </message>
    <message>
        <source>build swf faild</source>
        <translation>échec de la construction du SWF</translation>
    </message>
    <message>
        <source>Can&apos;t create sub directory :</source>
        <translation>Impossible de créer le sous-dossier&#xa0;:</translation>
    </message>
    <message>
        <source>Can&apos;t remove </source>
        <translation>Impossible de supprimer </translation>
    </message>
    <message>
        <source>data copying</source>
        <translation>copie des données</translation>
    </message>
</context>
<context>
    <name>UICentral</name>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
</context>
<context>
    <name>UIEditSpotClass</name>
    <message>
        <source>Hotspot Editor</source>
        <translation>Éditeur de points chauds</translation>
    </message>
</context>
<context>
    <name>UIEditVisu3DClass</name>
    <message>
        <source>3D Editor</source>
        <translation>Éditeur 3D</translation>
    </message>
</context>
<context>
    <name>UIHelp</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>UIPanoProperties</name>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Cube Face Size</source>
        <translation>Taille des faces du cube</translation>
    </message>
    <message>
        <source>Partial Panorama Width</source>
        <translation>Largeur du panorama partiel</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Nadir picture</source>
        <translation>Image du nadir</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Any files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>UIPanoPropertiesClass</name>
    <message>
        <source>Panorama Properties</source>
        <translation>Propriétés du panorama</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Field of view</source>
        <translation>Champ de vision</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Vertical offset</source>
        <translation>Décalage vertical</translation>
    </message>
    <message>
        <source>Pictures parameters</source>
        <translation>Paramètres des images</translation>
    </message>
    <message>
        <source>Max preview size</source>
        <translation>Taille max. de l&apos;aperçu</translation>
    </message>
    <message>
        <source>Jpeg Quality</source>
        <translation>Qualité JPEG</translation>
    </message>
    <message>
        <source>Cube Face Size</source>
        <translation>Taille des faces du cube</translation>
    </message>
    <message>
        <source>Can be limited by maximum allowed size</source>
        <translation>Peut être limitée par la taille maximale autorisée</translation>
    </message>
    <message>
        <source>Compute Optimal Size</source>
        <translation>Calculer la taille optimale</translation>
    </message>
    <message>
        <source>Nadir Patch</source>
        <translation>Patch du nadir</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Échelle</translation>
    </message>
    <message>
        <source>Camera parameters</source>
        <translation>Paramètres de la caméra</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>Lacet</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Tangage</translation>
    </message>
    <message>
        <source>Fov</source>
        <translation>Champ</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
</context>
<context>
    <name>UIProjectProperties</name>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportation</translation>
    </message>
    <message>
        <source>Executing Flash in local</source>
        <translation>Exécuter le Flash en local</translation>
    </message>
    <message>
        <source>You have to set a trusted folder to execute your flash in local.</source>
        <translation>Vous devez définir un dossier de confiance pour exécuter votre Flash en local.</translation>
    </message>
    <message>
        <source>http://www.macromedia.com/support/documentation/en/flashplayer/help/help09.html</source>
        <translation>http://www.macromedia.com/support/documentation/fr/flashplayer/help/help09.html</translation>
    </message>
    <message>
        <source>How to set a trusted folder</source>
        <translation>Comment définir un dossier de confiance</translation>
    </message>
    <message>
        <source>or</source>
        <translation>ou</translation>
    </message>
    <message>
        <source>http://www.macromedia.com/support/documentation/en/flashplayer/help/settings_manager04.html</source>
        <translation>http://www.macromedia.com/support/documentation/fr/flashplayer/help/settings_manager04.html</translation>
    </message>
    <message>
        <source>Adobe Flash Player Global Security Settings</source>
        <translation>Paramètres de sécurité globaux d&apos;Adobe Flash Player</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>The template file is missing from %1</source>
        <translation>Le fichier modèle est absent de %1</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
</context>
<context>
    <name>UIProjectPropertiesClass</name>
    <message>
        <source>Project Properties</source>
        <translation>Propriétés du projet</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>First Displayed Panorama</source>
        <translation>Premier panorama affiché</translation>
    </message>
    <message>
        <source>Insert navigation menu</source>
        <translation>Insérer le menu de navigation</translation>
    </message>
    <message>
        <source>Add full screen button</source>
        <translation>Ajouter le bouton plein écran</translation>
    </message>
    <message>
        <source>Use auto rotation</source>
        <translation>Utiliser la rotation automatique</translation>
    </message>
    <message>
        <source>Insert panoramas list</source>
        <translation>Insérer la liste des panoramas</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportation</translation>
    </message>
    <message>
        <source>Embed all data</source>
        <translation>Intégrer toutes les données</translation>
    </message>
    <message>
        <source>Embed XML files</source>
        <translation>Intégrer les fichiers XML</translation>
    </message>
    <message>
        <source>HTML Template</source>
        <translation>Modèle HTML</translation>
    </message>
</context>
<context>
    <name>UISpotProperties</name>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Displaying Html page into the tour</source>
        <translation>Afficher une page HTML dans la visite</translation>
    </message>
    <message>
        <source>Embedded Html page restrictions</source>
        <translation>Restrictions des pages HTML intégrées</translation>
    </message>
    <message>
        <source>Given Html path and included pictures paths must be relatives to final Flash directory</source>
        <translation>Le chemin de la page HTML et ceux des images qu&apos;elle inclut doivent être relatifs au dossier final du Flash</translation>
    </message>
    <message>
        <source>Accepted Html tags are limited: </source>
        <translation>Les balises HTML acceptées sont limitées&#xa0;: </translation>
    </message>
    <message>
        <source>http://help.adobe.com/en_US/FlashPlatform/reference/actionscript/3/flash/text/TextField.html#htmlText</source>
        <translation>http://help.adobe.com/fr_FR/FlashPlatform/reference/actionscript/3/flash/text/TextField.html#htmlText</translation>
    </message>
    <message>
        <source>Adobe Flash Html Text</source>
        <translation>Texte HTML d&apos;Adobe Flash</translation>
    </message>
    <message>
        <source>All tags have to be closed</source>
        <translation>Toutes les balises doivent être fermées</translation>
    </message>
    <message>
        <source>for example use</source>
        <translation>par exemple, utilisez</translation>
    </message>
    <message>
        <source>instead of</source>
        <translation>au lieu de</translation>
    </message>
    <message>
        <source>Picture, Flash</source>
        <translation>Image, Flash</translation>
    </message>
    <message>
        <source>displayed object</source>
        <translation>Objet affiché</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
</context>
<context>
    <name>UISpotPropertiesClass</name>
    <message>
        <source>Hotspot Properties</source>
        <translation>Propriétés du point chaud</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>Panorama</translation>
    </message>
    <message>
        <source>&lt;u&gt;Transition&lt;u/&gt; :</source>
        <translation>&lt;u&gt;Transition&lt;u/&gt;&#xa0;:</translation>
    </message>
    <message>
        <source>Zoom in hotspot</source>
        <translation>Zoomer sur le point chaud</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>Lacet</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Tangage</translation>
    </message>
    <message>
        <source>Fov</source>
        <translation>Champ</translation>
    </message>
    <message>
        <source>Or</source>
        <translation>Ou</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Objet</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>width</source>
        <translation>largeur</translation>
    </message>
    <message>
        <source>height</source>
        <translation>hauteur</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>visible on over only</source>
        <translation>visible au survol seulement</translation>
    </message>
    <message>
        <source>Tooltip</source>
        <translation>Infobulle</translation>
    </message>
</context>
<context>
    <name>WEditSpot</name>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
</context>
<context>
    <name>WEditSpotTools</name>
    <message>
        <source>Move</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>Horizontaly move the panorama</source>
        <translation>Déplacer le panorama horizontalement</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Switch the editing window in full screen</source>
        <translation>Passer la fenêtre d&apos;édition en plein écran</translation>
    </message>
    <message>
        <source>Add Polygon</source>
        <translation>Ajouter un polygone</translation>
    </message>
    <message>
        <source>Draw a polygon area to define a hotspot</source>
        <translation>Dessiner une zone polygonale pour définir un point chaud</translation>
    </message>
    <message>
        <source>Add Point</source>
        <translation>Ajouter un point</translation>
    </message>
    <message>
        <source>Select a position to define a hotspot</source>
        <translation>Choisir une position pour définir un point chaud</translation>
    </message>
    <message>
        <source>Add Lens Flare</source>
        <translation>Ajouter un reflet d&apos;objectif</translation>
    </message>
    <message>
        <source>Put a lensflare effect at desired position</source>
        <translation>Placer un effet de reflet d&apos;objectif à la position voulue</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Select last opened panorama</source>
        <translation>Choisir le panorama ouvert précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Select next opened panorama</source>
        <translation>Choisir le panorama ouvert suivant</translation>
    </message>
</context>
<context>
    <name>WEditSpotToolsClass</name>
    <message>
        <source>Hotspot Editor</source>
        <translation>Éditeur de points chauds</translation>
    </message>
</context>
<context>
    <name>WEditVisu3D</name>
    <message>
        <source>set as start position</source>
        <translation>définir comme position de départ</translation>
    </message>
    <message>
        <source>set as min fov</source>
        <translation>définir comme champ minimal</translation>
    </message>
    <message>
        <source>set as max fov</source>
        <translation>définir comme champ maximal</translation>
    </message>
    <message>
        <source>set as destination view</source>
        <translation>définir comme vue de destination</translation>
    </message>
</context>
<context>
    <name>WEditVisu3DTools</name>
    <message>
        <source>Fullscreen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Switch the editing window in full screen</source>
        <translation>Passer la fenêtre d&apos;édition en plein écran</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Select last opened panorama</source>
        <translation>Choisir le panorama ouvert précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Select next opened panorama</source>
        <translation>Choisir le panorama ouvert suivant</translation>
    </message>
</context>
<context>
    <name>WEditVisu3DToolsClass</name>
    <message>
        <source>3D Editor</source>
        <translation>Éditeur 3D</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>Lacet</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Tangage</translation>
    </message>
    <message>
        <source>Fov</source>
        <translation>Champ</translation>
    </message>
</context>
<context>
    <name>WhatsThis</name>
    <message>
        <source>learn more...</source>
        <translation>en savoir plus...</translation>
    </message>
</context>
<context>
    <name>ZException</name>
    <message>
        <source>Error GFL : &quot;%1&quot;</source>
        <translation>Erreur GFL&#xa0;: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>File : &quot;%1&quot;</source>
        <translation>Fichier&#xa0;: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; is not found</source>
        <translation>Fichier &quot;%1&quot; introuvable</translation>
    </message>
    <message>
        <source>Not enough free space on &quot;%1&quot; to finish operation</source>
        <translation>Espace libre insuffisant sur &quot;%1&quot; pour terminer l&apos;opération</translation>
    </message>
    <message>
        <source>Cannot write into file &quot;%1&quot;</source>
        <translation>Impossible d&apos;écrire dans le fichier &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Invalid Bitmap</source>
        <translation>Image bitmap invalide</translation>
    </message>
    <message>
        <source>Invalid Parameter</source>
        <translation>Paramètre invalide</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Cannot create temporary file on &quot;%1&quot; Size(%2) Why %3</source>
        <translation>Impossible de créer le fichier temporaire &quot;%1&quot; Taille(%2) Cause&#xa0;: %3</translation>
    </message>
    <message>
        <source>Temporary file name &quot;%1&quot; has no folder</source>
        <translation>Le nom de fichier temporaire &quot;%1&quot; ne comporte pas de dossier</translation>
    </message>
    <message>
        <source>Temporary file &quot;%1&quot; names an unusable picture: %2 x %3, %4 bits</source>
        <translation>Le fichier temporaire &quot;%1&quot; désigne une image inutilisable&#xa0;: %2 x %3, %4 bits</translation>
    </message>
    <message>
        <source>Error : %1 
 While loading image: %2</source>
        <translation>Erreur&#xa0;: %1 
 Lors du chargement de l&apos;image&#xa0;: %2</translation>
    </message>
    <message>
        <source>Temporary file &quot;%1&quot; holds %2 bytes, not the %3 its name announces</source>
        <translation>Le fichier temporaire &quot;%1&quot; contient %2 octets, et non les %3 qu&apos;annonce son nom</translation>
    </message>
    <message>
        <source>The picture cache has not been made</source>
        <translation>Le cache d&apos;images n&apos;a pas été créé</translation>
    </message>
    <message>
        <source>Lock(%1) failed %2 x %3, %4)</source>
        <translation>Échec de Lock(%1) %2 x %3, %4)</translation>
    </message>
    <message>
        <source>The picture cache folder cannot be made in &quot;%1&quot;</source>
        <translation>Impossible de créer le dossier du cache d&apos;images dans &quot;%1&quot;</translation>
    </message>
</context>
</TS>

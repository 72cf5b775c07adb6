<?xml version="1.0" encoding="UTF-8"?>
<!--
  Kestrel style sheet (XSLT 1.0).
  - a simulation report (<Simulation>, written by "Documentation XML") becomes the report page;
  - a tool library (<ToolListe>, the machine's Tool.xml) becomes a list of its tools and places.
  The page needs nothing but itself: the styles are embedded and the only pictures are the ones
  the report names (the machine's picture and the view saved beside the report).
  Parameter `lang`: the interface language, "en" for English; any other value gives French.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:k="urn:kestrel:labels" exclude-result-prefixes="k">

  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-system="about:legacy-compat"/>

  <xsl:param name="lang" select="'fr'"/>

  <!-- ============================================================== labels -->

  <!-- Every text the page writes itself, in each language the sheet knows. A label is asked for
       by its id with the template "t"; an id missing here shows as itself. -->
  <k:labels>
    <!-- simulation report -->
    <k:l id="report-title"     fr="Rapport de simulation"  en="Simulation report"/>
    <k:l id="report-footer"    fr="rapport de simulation"  en="simulation report"/>
    <k:l id="general"          fr="Général"                en="General"/>
    <k:l id="program"          fr="Programme"              en="Program"/>
    <k:l id="machine"          fr="Machine"                en="Machine"/>
    <k:l id="date"             fr="Date"                   en="Date"/>
    <k:l id="remark"           fr="Remarque"               en="Remark"/>
    <k:l id="tool-calls"       fr="Appels d'outil"         en="Tool calls"/>
    <k:l id="events"           fr="Événements"             en="Events"/>
    <k:l id="travel-time"      fr="Temps de déplacement"   en="Travel time"/>
    <k:l id="area-covered"     fr="Zone parcourue"         en="Area covered"/>
    <k:l id="min-point"        fr="Point mini"             en="Minimum point"/>
    <k:l id="max-point"        fr="Point maxi"             en="Maximum point"/>
    <k:l id="simulation-view"  fr="Vue de la simulation"   en="Simulation view"/>
    <k:l id="final-view"       fr="Vue 3D en fin de simulation" en="3D view at the end of the simulation"/>
    <k:l id="number"           fr="N°"                     en="No."/>
    <k:l id="type"             fr="Type"                   en="Type"/>
    <k:l id="message"          fr="Message"                en="Message"/>
    <k:l id="program-line"     fr="Ligne du programme"     en="Program line"/>
    <k:l id="no-event"         fr="Aucun événement pendant la simulation." en="No event during the simulation."/>
    <!-- the two solids of a collision, by the report's <Genre> -->
    <k:l id="solids"           fr="Solides :"              en="Solids:"/>
    <k:l id="element"          fr="Elément"                en="Element"/>
    <k:l id="workpiece"        fr="Pièce"                  en="Workpiece"/>
    <!-- the clearance check: near misses and each pair's least distance -->
    <k:l id="near-misses"      fr="Approches"              en="Near misses"/>
    <k:l id="clearance"        fr="Distance d'approche :"  en="Clearance:"/>
    <k:l id="search-limit"     fr="Limite de recherche :"  en="Search limit:"/>
    <k:l id="pair-solids"      fr="Solides"                en="Solids"/>
    <k:l id="distance-mm"      fr="Distance (mm)"          en="Distance (mm)"/>
    <k:l id="closest-points"   fr="Points les plus proches" en="Closest points"/>
    <k:l id="no-near-miss"     fr="Aucune approche sous la distance d'approche." en="No near miss below the clearance."/>
    <k:l id="near-misses-dropped" fr="approche(s) non conservée(s) (limite atteinte)" en="near miss(es) not kept (limit reached)"/>
    <k:l id="least-distances"  fr="Distance minimale de chaque paire" en="Least distance of each pair"/>
    <!-- event kinds, by the report's <Type> -->
    <k:l id="motion-error"     fr="Erreur de déplacement"  en="Motion error"/>    <!-- 0 -->
    <k:l id="collision"        fr="Collision"              en="Collision"/>       <!-- 1 -->
    <k:l id="travel-limit"     fr="Limite de course"       en="Travel limit"/>    <!-- 2 -->
    <k:l id="probe-contact"    fr="Contact palpeur"        en="Probe contact"/>   <!-- 3 -->
    <k:l id="assignment"       fr="Affectation"            en="Assignment"/>      <!-- 4 -->
    <k:l id="programmed-stop"  fr="Arrêt programmé"        en="Programmed stop"/> <!-- 5 -->
    <k:l id="jump"             fr="Saut"                   en="Jump"/>            <!-- 6 -->
    <k:l id="file-error"       fr="Erreur fichier"         en="File error"/>      <!-- 7 -->
    <!-- tool library -->
    <k:l id="tool-library"     fr="Bibliothèque d'outils"  en="Tool library"/>
    <k:l id="library-footer"   fr="bibliothèque d'outils"  en="tool library"/>
    <k:l id="version"          fr="Version"                en="Version"/>
    <k:l id="places"           fr="Places"                 en="Places"/>
    <k:l id="place"            fr="Place"                  en="Place"/>
    <k:l id="cutters"          fr="Fraises"                en="Cutters"/>
    <k:l id="cutter"           fr="Fraise"                 en="Cutter"/>
    <k:l id="assemblies"       fr="Assemblages"            en="Assemblies"/>
    <k:l id="magazine"         fr="Magasin"                en="Magazine"/>
    <k:l id="tool"             fr="Outil"                  en="Tool"/>
    <k:l id="empty"            fr="vide"                   en="empty"/>
    <k:l id="set-length"       fr="Longueur de réglage"    en="Set length"/>
    <k:l id="length"           fr="Longueur"               en="Length"/>
    <k:l id="diameter"         fr="Diamètre"               en="Diameter"/>
    <k:l id="holders"          fr="Porte-outils"           en="Holders"/>
    <k:l id="holder"           fr="Porte-outil"            en="Holder"/>
    <!-- any other document -->
    <k:l id="unknown-document" fr="Document non reconnu"   en="Unrecognised document"/>
    <k:l id="sheet-purpose"
         fr="Cette feuille de style présente les rapports de simulation et les bibliothèques d'outils de Kestrel"
         en="This style sheet shows Kestrel simulation reports and tool libraries"/>
    <k:l id="root-element"     fr="élément racine"         en="root element"/>
  </k:labels>

  <!-- The language the labels are written in: "en" or, for anything else, "fr". -->
  <xsl:variable name="langue">
    <xsl:choose>
      <xsl:when test="$lang = 'en'">en</xsl:when>
      <xsl:otherwise>fr</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- The list above, read from this very sheet. -->
  <xsl:variable name="libelles" select="document('')/xsl:stylesheet/k:labels/k:l"/>

  <!-- The label `id` in the page's language. -->
  <xsl:template name="t">
    <xsl:param name="id"/>
    <xsl:variable name="libelle" select="$libelles[@id = $id]"/>
    <xsl:choose>
      <xsl:when test="not($libelle)"><xsl:value-of select="$id"/></xsl:when>
      <xsl:when test="$langue = 'en'"><xsl:value-of select="$libelle/@en"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$libelle/@fr"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================== shared parts -->

  <xsl:template name="style">
    <style type="text/css">
      :root {
        --encre: #1f2933; --doux: #52606d; --trait: #d9e2ec; --fond: #f5f7fa; --carte: #ffffff;
        --accent: #2f6f9f;
      }
      * { box-sizing: border-box; }
      body {
        margin: 0; padding: 24px; background: var(--fond); color: var(--encre);
        font: 14px/1.45 "Segoe UI", "Helvetica Neue", Arial, "Liberation Sans", sans-serif;
      }
      .page { max-width: 1100px; margin: 0 auto; }
      header.titre {
        background: var(--accent); color: #fff; border-radius: 8px; padding: 18px 22px; margin-bottom: 18px;
      }
      header.titre h1 { margin: 0; font-size: 22px; font-weight: 600; }
      header.titre p { margin: 4px 0 0; opacity: .85; }
      section.carte {
        background: var(--carte); border: 1px solid var(--trait); border-radius: 8px;
        padding: 16px 20px; margin-bottom: 18px;
      }
      section.carte h2 {
        margin: 0 0 12px; font-size: 16px; font-weight: 600; color: var(--accent);
        border-bottom: 1px solid var(--trait); padding-bottom: 6px;
      }
      .grille { display: grid; grid-template-columns: repeat(auto-fit, minmax(240px, 1fr)); gap: 12px 24px; }
      dl.valeurs { display: grid; grid-template-columns: max-content 1fr; gap: 6px 16px; margin: 0; }
      dl.valeurs dt { color: var(--doux); }
      dl.valeurs dd { margin: 0; font-weight: 500; word-break: break-word; }
      .chiffres { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 14px; }
      .chiffre { flex: 1 1 140px; background: var(--fond); border-radius: 6px; padding: 10px 14px; }
      .chiffre b { display: block; font-size: 20px; color: var(--encre); }
      .chiffre span { color: var(--doux); font-size: 12px; text-transform: uppercase; letter-spacing: .04em; }
      table { width: 100%; border-collapse: collapse; }
      th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--trait); vertical-align: top; }
      th { background: var(--fond); color: var(--doux); font-weight: 600; font-size: 12px;
           text-transform: uppercase; letter-spacing: .04em; }
      td.nombre, th.nombre { text-align: right; font-variant-numeric: tabular-nums; }
      code, td.ligne { font-family: "Cascadia Mono", Consolas, "DejaVu Sans Mono", monospace; font-size: 13px; }
      td.ligne { white-space: pre-wrap; word-break: break-all; }
      .badge { display: inline-block; padding: 1px 8px; border-radius: 10px; font-size: 12px;
               font-weight: 600; color: #fff; white-space: nowrap; }
      section.carte h3 { margin: 16px 0 8px; font-size: 14px; font-weight: 600; color: var(--doux); }
      p.note { color: var(--doux); margin: 0 0 10px; }
      tr.approche td { background: #fff8e1; }
      tr.type-1 td { background: #fdecec; }  tr.type-2 td { background: #fff4e5; }
      tr.type-7 td { background: #f9ebf2; }  tr.type-0 td { background: #f2f2f2; }
      .type-0 .badge { background: #7b8794; }  .type-1 .badge { background: #c62828; }
      .type-2 .badge { background: #e67700; }  .type-3 .badge { background: #2e7d32; }
      .type-4 .badge { background: #1565c0; }  .type-5 .badge { background: #b08900; }
      .type-6 .badge { background: #00838f; }  .type-7 .badge { background: #8e2468; }
      .type-autre .badge { background: #52606d; }
      figure { margin: 0; }
      figure img { max-width: 100%; border: 1px solid var(--trait); border-radius: 6px; background: #fff; }
      figcaption { color: var(--doux); font-size: 12px; margin-top: 4px; word-break: break-all; }
      p.vide { color: var(--doux); font-style: italic; margin: 0; }
      footer { color: var(--doux); font-size: 12px; text-align: center; margin-top: 8px; }
      @media print {
        body { background: #fff; padding: 0; }
        section.carte { break-inside: avoid; border-color: #bbb; }
        header.titre { background: #fff; color: var(--encre); border: 1px solid #bbb; }
      }
    </style>
  </xsl:template>

  <!-- A value written as a number: three decimals when it reads as one, the text as it is when
       not (a value in exponent form, for one). -->
  <xsl:template name="nombre">
    <xsl:param name="valeur"/>
    <xsl:param name="masque" select="'0.000'"/>
    <xsl:choose>
      <xsl:when test="string(number($valeur)) != 'NaN'">
        <xsl:value-of select="format-number(number($valeur), $masque)"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$valeur"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A time in seconds as minutes and seconds: "2 min 05 s", "20 s". -->
  <xsl:template name="duree">
    <xsl:param name="secondes"/>
    <xsl:variable name="s" select="number($secondes)"/>
    <xsl:choose>
      <xsl:when test="string($s) = 'NaN'"><xsl:value-of select="$secondes"/></xsl:when>
      <xsl:when test="$s &gt;= 60">
        <xsl:variable name="total" select="round($s)"/>
        <xsl:value-of select="floor($total div 60)"/>
        <xsl:text> min </xsl:text>
        <xsl:value-of select="format-number($total mod 60, '00')"/>
        <xsl:text> s</xsl:text>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="format-number($s, '0.#')"/>
        <xsl:text> s</xsl:text>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================== simulation report -->

  <xsl:template match="/Simulation">
    <xsl:variable name="g" select="General"/>
    <html lang="{$langue}">
      <head>
        <title><xsl:call-template name="t"><xsl:with-param name="id" select="'report-title'"/></xsl:call-template> – <xsl:value-of select="$g/Fichier"/></title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <div class="page">
          <header class="titre">
            <h1><xsl:call-template name="t"><xsl:with-param name="id" select="'report-title'"/></xsl:call-template></h1>
            <p>
              <xsl:value-of select="$g/Fichier"/>
              <xsl:if test="normalize-space($g/Nom_Machine) != ''">
                <xsl:text> · </xsl:text><xsl:value-of select="$g/Nom_Machine"/>
              </xsl:if>
              <xsl:if test="normalize-space($g/Date) != ''">
                <xsl:text> · </xsl:text><xsl:value-of select="$g/Date"/>
              </xsl:if>
            </p>
          </header>

          <section class="carte">
            <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'general'"/></xsl:call-template></h2>
            <div class="grille">
              <dl class="valeurs">
                <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'program'"/></xsl:call-template></dt><dd><xsl:value-of select="$g/Fichier"/></dd>
                <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'machine'"/></xsl:call-template></dt><dd><xsl:value-of select="$g/Nom_Machine"/></dd>
                <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'date'"/></xsl:call-template></dt><dd><xsl:value-of select="$g/Date"/></dd>
                <xsl:if test="normalize-space($g/Remarque) != ''">
                  <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'remark'"/></xsl:call-template></dt><dd><xsl:value-of select="$g/Remarque"/></dd>
                </xsl:if>
              </dl>
              <xsl:if test="normalize-space($g/Image_Machine) != ''">
                <figure>
                  <img src="{$g/Image_Machine}">
                    <xsl:attribute name="alt"><xsl:call-template name="t"><xsl:with-param name="id" select="'machine'"/></xsl:call-template></xsl:attribute>
                  </img>
                  <figcaption><xsl:call-template name="t"><xsl:with-param name="id" select="'machine'"/></xsl:call-template></figcaption>
                </figure>
              </xsl:if>
            </div>
            <!-- The space between a figure and its label is for viewers that skip the CSS (Qt's
                 text browser keeps <b> inline); a browser drops it after the block <b>. -->
            <div class="chiffres">
              <div class="chiffre">
                <b><xsl:value-of select="$g/NB_Outil"/></b>
                <xsl:text> </xsl:text>
                <span><xsl:call-template name="t"><xsl:with-param name="id" select="'tool-calls'"/></xsl:call-template></span>
              </div>
              <div class="chiffre">
                <b><xsl:value-of select="$g/NB_Evenement"/></b>
                <xsl:text> </xsl:text>
                <span><xsl:call-template name="t"><xsl:with-param name="id" select="'events'"/></xsl:call-template></span>
              </div>
              <xsl:if test="$g/NB_Approche">
                <div class="chiffre">
                  <b><xsl:value-of select="$g/NB_Approche"/></b>
                  <xsl:text> </xsl:text>
                  <span><xsl:call-template name="t"><xsl:with-param name="id" select="'near-misses'"/></xsl:call-template></span>
                </div>
              </xsl:if>
              <div class="chiffre">
                <b><xsl:call-template name="duree"><xsl:with-param name="secondes" select="$g/Temps_Deplacement"/></xsl:call-template></b>
                <xsl:text> </xsl:text>
                <span><xsl:call-template name="t"><xsl:with-param name="id" select="'travel-time'"/></xsl:call-template></span>
              </div>
            </div>
          </section>

          <section class="carte">
            <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'area-covered'"/></xsl:call-template></h2>
            <table>
              <tr><th></th><th class="nombre">X</th><th class="nombre">Y</th><th class="nombre">Z</th></tr>
              <tr>
                <td><xsl:call-template name="t"><xsl:with-param name="id" select="'min-point'"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Mini_X"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Mini_Y"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Mini_Z"/></xsl:call-template></td>
              </tr>
              <tr>
                <td><xsl:call-template name="t"><xsl:with-param name="id" select="'max-point'"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Maxi_X"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Maxi_Y"/></xsl:call-template></td>
                <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/P_Maxi_Z"/></xsl:call-template></td>
              </tr>
            </table>
          </section>

          <xsl:if test="normalize-space($g/Image) != ''">
            <section class="carte">
              <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'simulation-view'"/></xsl:call-template></h2>
              <figure>
                <img src="{$g/Image}">
                  <xsl:attribute name="alt"><xsl:call-template name="t"><xsl:with-param name="id" select="'final-view'"/></xsl:call-template></xsl:attribute>
                </img>
                <figcaption><xsl:value-of select="$g/Image"/></figcaption>
              </figure>
            </section>
          </xsl:if>

          <section class="carte">
            <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'events'"/></xsl:call-template></h2>
            <xsl:choose>
              <xsl:when test="Evenement">
                <table>
                  <tr>
                    <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'number'"/></xsl:call-template></th>
                    <th><xsl:call-template name="t"><xsl:with-param name="id" select="'type'"/></xsl:call-template></th>
                    <th><xsl:call-template name="t"><xsl:with-param name="id" select="'message'"/></xsl:call-template></th>
                    <th><xsl:call-template name="t"><xsl:with-param name="id" select="'program-line'"/></xsl:call-template></th>
                  </tr>
                  <xsl:apply-templates select="Evenement"/>
                </table>
              </xsl:when>
              <xsl:otherwise>
                <p class="vide"><xsl:call-template name="t"><xsl:with-param name="id" select="'no-event'"/></xsl:call-template></p>
              </xsl:otherwise>
            </xsl:choose>
          </section>

          <xsl:if test="$g/NB_Approche or Approche">
            <xsl:call-template name="approches"/>
          </xsl:if>

          <footer>Kestrel · <xsl:call-template name="t"><xsl:with-param name="id" select="'report-footer'"/></xsl:call-template></footer>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Evenement">
    <xsl:variable name="type" select="normalize-space(Type)"/>
    <xsl:variable name="classe">
      <xsl:choose>
        <xsl:when test="$type = '0' or $type = '1' or $type = '2' or $type = '3' or $type = '4'
                        or $type = '5' or $type = '6' or $type = '7'">
          <xsl:value-of select="concat('type-', $type)"/>
        </xsl:when>
        <xsl:otherwise>type-autre</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="nature">
      <xsl:choose>
        <xsl:when test="$type = '0'">motion-error</xsl:when>
        <xsl:when test="$type = '1'">collision</xsl:when>
        <xsl:when test="$type = '2'">travel-limit</xsl:when>
        <xsl:when test="$type = '3'">probe-contact</xsl:when>
        <xsl:when test="$type = '4'">assignment</xsl:when>
        <xsl:when test="$type = '5'">programmed-stop</xsl:when>
        <xsl:when test="$type = '6'">jump</xsl:when>
        <xsl:when test="$type = '7'">file-error</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <tr class="{$classe}">
      <td class="nombre"><xsl:value-of select="Numero"/></td>
      <td>
        <span class="badge">
          <xsl:choose>
            <xsl:when test="$nature != ''">
              <xsl:call-template name="t"><xsl:with-param name="id" select="string($nature)"/></xsl:call-template>
            </xsl:when>
            <!-- a kind this sheet does not know: its number -->
            <xsl:otherwise>
              <xsl:call-template name="t"><xsl:with-param name="id" select="'type'"/></xsl:call-template>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$type"/>
            </xsl:otherwise>
          </xsl:choose>
        </span>
      </td>
      <td>
        <xsl:value-of select="Texte"/>
        <xsl:if test="Solide_1 and Solide_2">
          <br/>
          <span class="solides">
            <xsl:call-template name="t"><xsl:with-param name="id" select="'solids'"/></xsl:call-template>
            <xsl:text> </xsl:text>
            <xsl:apply-templates select="Solide_1"/>
            <xsl:text> / </xsl:text>
            <xsl:apply-templates select="Solide_2"/>
          </span>
        </xsl:if>
      </td>
      <td class="ligne"><xsl:value-of select="Ligne"/></td>
    </tr>
  </xsl:template>

  <!-- The clearance check's card: its setting, the near misses, each pair's least distance. -->
  <xsl:template name="approches">
    <xsl:variable name="g" select="General"/>
    <section class="carte">
      <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'near-misses'"/></xsl:call-template></h2>
      <xsl:if test="normalize-space($g/Distance_Approche) != ''">
        <p class="note">
          <xsl:call-template name="t"><xsl:with-param name="id" select="'clearance'"/></xsl:call-template>
          <xsl:text> </xsl:text>
          <xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/Distance_Approche"/></xsl:call-template>
          <xsl:text> mm · </xsl:text>
          <xsl:call-template name="t"><xsl:with-param name="id" select="'search-limit'"/></xsl:call-template>
          <xsl:text> </xsl:text>
          <xsl:call-template name="nombre"><xsl:with-param name="valeur" select="$g/Limite_Recherche_Approche"/></xsl:call-template>
          <xsl:text> mm</xsl:text>
        </p>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="Approche">
          <table>
            <tr>
              <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'number'"/></xsl:call-template></th>
              <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'distance-mm'"/></xsl:call-template></th>
              <th><xsl:call-template name="t"><xsl:with-param name="id" select="'pair-solids'"/></xsl:call-template></th>
              <th><xsl:call-template name="t"><xsl:with-param name="id" select="'program-line'"/></xsl:call-template></th>
              <th><xsl:call-template name="t"><xsl:with-param name="id" select="'closest-points'"/></xsl:call-template></th>
            </tr>
            <xsl:apply-templates select="Approche"/>
          </table>
        </xsl:when>
        <xsl:otherwise>
          <p class="vide"><xsl:call-template name="t"><xsl:with-param name="id" select="'no-near-miss'"/></xsl:call-template></p>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="normalize-space($g/Approches_Non_Conservees) != ''">
        <p class="vide">
          <xsl:value-of select="$g/Approches_Non_Conservees"/>
          <xsl:text> </xsl:text>
          <xsl:call-template name="t"><xsl:with-param name="id" select="'near-misses-dropped'"/></xsl:call-template>
        </p>
      </xsl:if>
      <xsl:if test="Distance_Paire">
        <h3><xsl:call-template name="t"><xsl:with-param name="id" select="'least-distances'"/></xsl:call-template></h3>
        <table>
          <tr>
            <th><xsl:call-template name="t"><xsl:with-param name="id" select="'pair-solids'"/></xsl:call-template></th>
            <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'distance-mm'"/></xsl:call-template></th>
          </tr>
          <xsl:for-each select="Distance_Paire">
            <tr>
              <td><xsl:apply-templates select="Solide_1"/><xsl:text> / </xsl:text><xsl:apply-templates select="Solide_2"/></td>
              <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Distance"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:if>
    </section>
  </xsl:template>

  <!-- One near miss: its distance, its two solids, its line and where they came closest. -->
  <xsl:template match="Approche">
    <tr class="approche">
      <td class="nombre"><xsl:value-of select="Numero"/></td>
      <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Distance"/></xsl:call-template></td>
      <td><xsl:apply-templates select="Solide_1"/><xsl:text> / </xsl:text><xsl:apply-templates select="Solide_2"/></td>
      <td class="ligne"><xsl:value-of select="Ligne"/></td>
      <td><xsl:apply-templates select="Point_1"/><xsl:text> / </xsl:text><xsl:apply-templates select="Point_2"/></td>
    </tr>
  </xsl:template>

  <!-- A point of the machine frame: "X1.500 Y0.000 Z6.500". -->
  <xsl:template match="Point_1 | Point_2">
    <xsl:text>X</xsl:text><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="X"/></xsl:call-template>
    <xsl:text> Y</xsl:text><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Y"/></xsl:call-template>
    <xsl:text> Z</xsl:text><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Z"/></xsl:call-template>
  </xsl:template>

  <!-- One solid of a collision: its kind in the page's language, its number, its name in brackets. -->
  <xsl:template match="Solide_1 | Solide_2">
    <xsl:call-template name="t"><xsl:with-param name="id" select="normalize-space(Genre)"/></xsl:call-template>
    <xsl:if test="Numero"><xsl:text> </xsl:text><xsl:value-of select="Numero"/></xsl:if>
    <xsl:if test="normalize-space(Nom) != ''"> (<xsl:value-of select="Nom"/>)</xsl:if>
  </xsl:template>

  <!-- ============================================================== tool library -->

  <xsl:template match="/ToolListe">
    <html lang="{$langue}">
      <head>
        <title><xsl:call-template name="t"><xsl:with-param name="id" select="'tool-library'"/></xsl:call-template> – <xsl:value-of select="General/Ident"/></title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <div class="page">
          <header class="titre">
            <h1><xsl:call-template name="t"><xsl:with-param name="id" select="'tool-library'"/></xsl:call-template></h1>
            <p><xsl:value-of select="General/Ident"/></p>
          </header>

          <section class="carte">
            <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'general'"/></xsl:call-template></h2>
            <dl class="valeurs">
              <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'version'"/></xsl:call-template></dt><dd><xsl:value-of select="General/Version"/></dd>
              <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'date'"/></xsl:call-template></dt><dd><xsl:value-of select="General/Date"/></dd>
              <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'places'"/></xsl:call-template></dt><dd><xsl:value-of select="General/Nb_Tset"/></dd>
              <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'cutters'"/></xsl:call-template></dt><dd><xsl:value-of select="General/Nb_tool"/></dd>
              <dt><xsl:call-template name="t"><xsl:with-param name="id" select="'assemblies'"/></xsl:call-template></dt><dd><xsl:value-of select="General/Nb_tool_assembly"/></dd>
            </dl>
          </section>

          <xsl:if test="ToolSet/Tset">
            <section class="carte">
              <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'magazine'"/></xsl:call-template></h2>
              <table>
                <tr>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'place'"/></xsl:call-template></th>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'tool'"/></xsl:call-template></th>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'remark'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'set-length'"/></xsl:call-template></th>
                </tr>
                <xsl:for-each select="ToolSet/Tset">
                  <tr>
                    <td class="nombre"><xsl:value-of select="Number"/></td>
                    <td>
                      <xsl:choose>
                        <xsl:when test="normalize-space(NumTyp) = '0'">
                          <span class="vide"><xsl:call-template name="t"><xsl:with-param name="id" select="'empty'"/></xsl:call-template></span>
                        </xsl:when>
                        <xsl:otherwise><xsl:value-of select="Ident"/></xsl:otherwise>
                      </xsl:choose>
                    </td>
                    <td><xsl:value-of select="Remark"/></td>
                    <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="SettingLen"/></xsl:call-template></td>
                  </tr>
                </xsl:for-each>
              </table>
            </section>
          </xsl:if>

          <xsl:if test="Tool">
            <section class="carte">
              <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'assemblies'"/></xsl:call-template></h2>
              <table>
                <tr>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'tool'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'place'"/></xsl:call-template></th>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'cutter'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'length'"/></xsl:call-template></th>
                </tr>
                <xsl:for-each select="Tool">
                  <tr>
                    <td><xsl:value-of select="Ident"/></td>
                    <td class="nombre"><xsl:value-of select="Number"/></td>
                    <td><xsl:value-of select="Cutter/Ident"/></td>
                    <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Length"/></xsl:call-template></td>
                  </tr>
                </xsl:for-each>
              </table>
            </section>
          </xsl:if>

          <xsl:if test="Cutter">
            <section class="carte">
              <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'cutters'"/></xsl:call-template></h2>
              <table>
                <tr>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'cutter'"/></xsl:call-template></th>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'type'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'place'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'diameter'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'length'"/></xsl:call-template></th>
                </tr>
                <xsl:for-each select="Cutter">
                  <tr>
                    <td><xsl:value-of select="Ident"/></td>
                    <td><code><xsl:value-of select="Type"/></code></td>
                    <td class="nombre"><xsl:value-of select="Number"/></td>
                    <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Diameter"/></xsl:call-template></td>
                    <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Length"/></xsl:call-template></td>
                  </tr>
                </xsl:for-each>
              </table>
            </section>
          </xsl:if>

          <xsl:if test="Holder">
            <section class="carte">
              <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'holders'"/></xsl:call-template></h2>
              <table>
                <tr>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'holder'"/></xsl:call-template></th>
                  <th><xsl:call-template name="t"><xsl:with-param name="id" select="'type'"/></xsl:call-template></th>
                  <th class="nombre"><xsl:call-template name="t"><xsl:with-param name="id" select="'length'"/></xsl:call-template></th>
                </tr>
                <xsl:for-each select="Holder">
                  <tr>
                    <td><xsl:value-of select="Ident"/></td>
                    <td><code><xsl:value-of select="Type"/></code></td>
                    <td class="nombre"><xsl:call-template name="nombre"><xsl:with-param name="valeur" select="Length"/></xsl:call-template></td>
                  </tr>
                </xsl:for-each>
              </table>
            </section>
          </xsl:if>

          <footer>Kestrel · <xsl:call-template name="t"><xsl:with-param name="id" select="'library-footer'"/></xsl:call-template></footer>
        </div>
      </body>
    </html>
  </xsl:template>

  <!-- Any other document: say what this sheet is for rather than dump its text. -->
  <xsl:template match="/*" priority="-1">
    <html lang="{$langue}">
      <head><title>Kestrel</title><xsl:call-template name="style"/></head>
      <body>
        <div class="page">
          <section class="carte">
            <h2><xsl:call-template name="t"><xsl:with-param name="id" select="'unknown-document'"/></xsl:call-template></h2>
            <p class="vide"><xsl:call-template name="t"><xsl:with-param name="id" select="'sheet-purpose'"/></xsl:call-template>
              (<xsl:call-template name="t"><xsl:with-param name="id" select="'root-element'"/></xsl:call-template> &lt;<xsl:value-of select="name()"/>&gt;).</p>
          </section>
        </div>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>

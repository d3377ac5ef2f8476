<?xml version="1.0" encoding="UTF-8"?>
<!-- The structure of a database as an HTML page: its tables with their fields, then its relations
     and indexes. It reads the structure definition (root element "base"). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/base">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="@name"/></title>
      </head>
      <body>
        <h1><xsl:value-of select="@name"/></h1>
        <xsl:apply-templates select="table"/>
        <xsl:if test="relation">
          <h2>Relations</h2>
          <table border="1">
            <tr><th>Relation</th><th>From</th><th>To</th></tr>
            <xsl:apply-templates select="relation"/>
          </table>
        </xsl:if>
        <xsl:if test="index">
          <h2>Indexes</h2>
          <table border="1">
            <tr><th>Index</th><th>Field</th></tr>
            <xsl:apply-templates select="index"/>
          </table>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="table">
    <h2 id="table{@id}"><xsl:value-of select="@name"/> [<xsl:value-of select="@id"/>]</h2>
    <table border="1">
      <tr><th>Field</th><th>Number</th><th>Type</th><th>Length</th><th>Unique</th><th>Mandatory</th></tr>
      <xsl:for-each select="field">
        <tr>
          <td><xsl:value-of select="@name"/></td>
          <td><xsl:value-of select="@id"/></td>
          <td><xsl:call-template name="type-name"><xsl:with-param name="type" select="@type"/></xsl:call-template></td>
          <td><xsl:if test="@limiting_length != '0'"><xsl:value-of select="@limiting_length"/></xsl:if></td>
          <td><xsl:if test="@unique = 'true'">yes</xsl:if></td>
          <td><xsl:if test="@not_null = 'true' or @never_null = 'true'">yes</xsl:if></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="relation">
    <tr>
      <td><xsl:value-of select="@name_Nto1"/></td>
      <td><xsl:apply-templates select="related_field[1]/field_ref"/></td>
      <td><xsl:apply-templates select="related_field[2]/field_ref"/></td>
    </tr>
  </xsl:template>

  <xsl:template match="index">
    <tr>
      <td><xsl:value-of select="@name"/></td>
      <td><xsl:apply-templates select="field_ref"/></td>
    </tr>
  </xsl:template>

  <xsl:template match="field_ref">
    <xsl:value-of select="table_ref/@name"/>.<xsl:value-of select="@name"/>
  </xsl:template>

  <xsl:template name="type-name">
    <xsl:param name="type"/>
    <xsl:choose>
      <xsl:when test="$type = 1">Boolean</xsl:when>
      <xsl:when test="$type = 2">Byte</xsl:when>
      <xsl:when test="$type = 3">Integer</xsl:when>
      <xsl:when test="$type = 4">Long Integer</xsl:when>
      <xsl:when test="$type = 5">Integer 64 bits</xsl:when>
      <xsl:when test="$type = 6">Real</xsl:when>
      <xsl:when test="$type = 7">Float</xsl:when>
      <xsl:when test="$type = 8">Date</xsl:when>
      <xsl:when test="$type = 9">Time</xsl:when>
      <xsl:when test="$type = 10">Alpha</xsl:when>
      <xsl:when test="$type = 12">Picture</xsl:when>
      <xsl:when test="$type = 13">UUID</xsl:when>
      <xsl:when test="$type = 14">Text</xsl:when>
      <xsl:when test="$type = 15">Subtable</xsl:when>
      <xsl:when test="$type = 16">Subtable relation</xsl:when>
      <xsl:when test="$type = 18">BLOB</xsl:when>
      <xsl:when test="$type = 21">Object</xsl:when>
      <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>

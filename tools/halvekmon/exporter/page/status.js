// Refreshes the status page from /status.json every few seconds, without a
// reload. The page works without this script: the server writes the whole
// table, and this script writes the same table again from the same data, in
// the same way (StatusPage.cpp is its twin). Every text from the hardware goes
// in through textContent, never as markup.
"use strict";
(function () {
  const refreshMs = 5000;
  const overallWords = ["OK", "WARNING", "CRITICAL", "UNKNOWN"];
  const readingSeverity = { "ok": 0, "unreadable": 1, "limit unreadable": 1, "low": 2, "high": 2,
                            "fan stopped": 2, "fan failed": 2 };
  const healthGroups = { temperature: true, rail: true, fan: true };
  // A limit the device does not offer at all is left out, as the table does:
  // QXHALVEK_ERROR_ATTRIBUTE_NOT_SUPPORTED and QXHALVEK_ERROR_NOT_SUPPORTED.
  const notOffered = { "-25001": true, "-52002": true };
  let lastAnswer = null;

  function element(name, attributes, text) {
    const node = document.createElement(name);
    for (const key in attributes || {}) node.setAttribute(key, attributes[key]);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function fixed(value, decimals, sign) {
    const text = value.toFixed(decimals);
    return sign && value >= 0 ? "+" + text : text;
  }

  function formatValue(unit, value) {
    switch (unit) {
      case "celsius": return fixed(value, 1, true) + " \u00b0C";
      case "volts": return fixed(value, 2, true) + " V";
      case "rpm": return fixed(value, 0, false) + " RPM";
      case "percent": return fixed(value, 1, false) + " %";
      default: return fixed(value / (1024 * 1024 * 1024), 2, false) + " GiB";
    }
  }

  function limitsText(reading) {
    const names = reading.group === "rail"
      ? [["lower_limit", "min"], ["upper_limit", "max"], ["nominal", "nominal"]]
      : reading.group === "temperature" ? [["lower_threshold", "low"], ["upper_threshold", "high"]]
      : reading.group === "fan" ? [["setpoint_percent", "setpoint"]] : [];
    const shown = [];
    for (const [key, label] of names) {
      const limit = reading[key];
      if (!limit || (limit.value === null && notOffered[limit.code])) continue;
      if (limit.value === null) shown.push(label + " = n/a");
      else if (key === "setpoint_percent") shown.push(label + " " + limit.value + " %");
      else shown.push(label + " = " + formatValue(reading.unit, limit.value));
    }
    return shown.join(", ");
  }

  function partState(part) {
    if (part.state === "not_monitored") return { word: "not monitored", severity: 0 };
    if (part.state === "up") return { word: "up", severity: 0 };
    return { word: "down: " + part.text + " (" + part.code + ")", severity: 2 };
  }

  function chart(history, now) {
    const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    svg.setAttribute("class", "chart");
    svg.setAttribute("viewBox", "0 0 120 28");
    svg.setAttribute("role", "img");
    const values = (history || []).filter(s => s[1] !== null);
    const title = document.createElementNS("http://www.w3.org/2000/svg", "title");
    title.textContent = "last hour: " + values.length + " samples";
    svg.appendChild(title);
    if (values.length === 0) return svg;
    let low = Math.min(...values.map(s => s[1])), high = Math.max(...values.map(s => s[1]));
    if (high - low < 1e-9) { low -= 1; high += 1; }
    const x = t => Math.max(0, Math.min(120, 120 - (now - t) / 3600 * 120));
    const y = v => 26 - (v - low) / (high - low) * 24;
    const line = document.createElementNS("http://www.w3.org/2000/svg", "polyline");
    line.setAttribute("points", values.map(s => x(s[0]).toFixed(1) + "," + y(s[1]).toFixed(1)).join(" "));
    svg.appendChild(line);
    for (const s of values) {
      if (s[2] < 2) continue;
      const dot = document.createElementNS("http://www.w3.org/2000/svg", "circle");
      dot.setAttribute("cx", x(s[0]).toFixed(1));
      dot.setAttribute("cy", y(s[1]).toFixed(1));
      dot.setAttribute("r", "1.8");
      svg.appendChild(dot);
    }
    return svg;
  }

  // Every processor's load makes one row, as in halvekmon's table: the
  // average and the highest.
  function isProcessorLoad(reading) { return reading.group === "load" && reading.name !== "total"; }

  function loadSummaryRow(loads) {
    const read = loads.filter(l => l.value !== null);
    const row = element("tr", { "data-reading": "processor load" });
    row.appendChild(element("td", { "class": "name" }, "processor load"));
    if (read.length === 0) {
      row.appendChild(element("td", { "class": "value" }, "n/a"));
      row.appendChild(element("td", { "class": "limits" }, loads.length + " processors unreadable"));
    } else {
      const highest = read.reduce((a, b) => (b.value > a.value ? b : a));
      const average = read.reduce((sum, l) => sum + l.value, 0) / read.length;
      row.appendChild(element("td", { "class": "value" }, formatValue("percent", average)));
      row.appendChild(element("td", { "class": "limits" }, "average of " + loads.length + " processors, highest " +
                              formatValue("percent", highest.value) + " on " + highest.name));
    }
    row.appendChild(element("td"));
    row.appendChild(element("td"));
    return row;
  }

  // The readings out of their limits and the parts that are down, named
  // under the system's status.
  function problems(status) {
    const found = [];
    for (const part of status.parts) {
      if (part.state === "down") found.push(part.resource + " down");
      for (const reading of part.readings || []) {
        if (healthGroups[reading.group] && readingSeverity[reading.status] === 2) {
          found.push(part.resource + " " + reading.name + " " + reading.status);
        }
      }
    }
    return found.join(", ");
  }

  function partSection(part, now) {
    const section = element("section", { "class": "part", "data-resource": part.resource });
    const state = partState(part);
    const heading = element("h2", {}, part.resource + " ");
    heading.appendChild(element("span", { "class": "status part-state s" + state.severity }, state.word));
    section.appendChild(heading);
    const model = part.attributes && part.attributes.model && part.attributes.model.value;
    const facts = [part.kind, model].filter(Boolean).join(" \u00b7 ");
    if (facts) section.appendChild(element("p", { "class": "facts" }, facts));
    if (!part.readings || part.readings.length === 0) return section;
    const table = element("table");
    const head = element("tr");
    for (const title of ["Reading", "Value", "Limits", "Status", "Last hour"]) head.appendChild(element("th", {}, title));
    table.appendChild(element("thead")).appendChild(head);
    const body = table.appendChild(element("tbody"));
    let loadsShown = false;
    for (const reading of part.readings) {
      if (isProcessorLoad(reading)) {
        if (!loadsShown) body.appendChild(loadSummaryRow(part.readings.filter(isProcessorLoad)));
        loadsShown = true;
        continue;
      }
      // A name that could not be read has a stand-in, as in the table.
      const name = reading.name === null ? reading.group + " " + (reading.index + 1) : reading.name;
      const row = element("tr", { "data-reading": name });
      row.appendChild(element("td", { "class": "name" }, name));
      row.appendChild(element("td", { "class": "value" },
                              reading.value === null ? "n/a" : formatValue(reading.unit, reading.value)));
      row.appendChild(element("td", { "class": "limits" }, limitsText(reading)));
      const severity = healthGroups[reading.group] ? readingSeverity[reading.status] : 0;
      const word = healthGroups[reading.group] || reading.status !== "ok" ? reading.status : "";
      row.appendChild(element("td", {}, "")).appendChild(
        element("span", { "class": word ? "status s" + severity : "" }, word));
      row.appendChild(element("td", {})).appendChild(chart(reading.history, now));
      body.appendChild(row);
    }
    section.appendChild(table);
    return section;
  }

  function render(status) {
    const overall = document.getElementById("overall");
    overall.textContent = overallWords[status.exit_status] || "UNKNOWN";
    overall.className = "overall status s" + status.exit_status;
    document.getElementById("updated").textContent = "updated " + status.time;
    document.getElementById("problems").textContent = problems(status);
    const parts = document.getElementById("parts");
    const fresh = document.createDocumentFragment();
    for (const part of status.parts) fresh.appendChild(partSection(part, status.unix_seconds));
    parts.replaceChildren(fresh);
    document.title = overallWords[status.exit_status] + " \u2013 halvekmon";
  }

  async function refresh() {
    const stale = document.getElementById("stale");
    try {
      const response = await fetch("/status.json", { cache: "no-store" });
      if (!response.ok) throw new Error("HTTP " + response.status);
      render(await response.json());
      lastAnswer = new Date();
      stale.className = "";
    } catch (error) {
      stale.textContent = "The exporter no longer answers" +
        (lastAnswer ? " (last answer at " + lastAnswer.toLocaleTimeString() + ")" : "") + ".";
      stale.className = "shown";
    }
  }

  lastAnswer = new Date();
  setInterval(refresh, refreshMs);
})();

// The user's caption rule sets, kept by the local render service in its data folder:
// GET /settings/transcript-rules answers {sets, activeId} (no file yet: no sets and the default
// set active); POST /settings/transcript-rules {sets, activeId} replaces them. The built-in sets
// are the pages' and never stored. A body of the wrong size or shape is refused with what is wrong
// and changes nothing; the file is written crash-safely (a flushed sibling renamed over it).

import fs from 'node:fs';
import path from 'node:path';
import { writeFileAtomically } from './object-library-store.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const RULES_FILE_NAME = 'transcript-rules.json';
export const RULES_BODY_LIMIT_BYTES = 1024 * 1024;
export const MAX_RULE_SETS = 200;
export const MAX_RULES_PER_SET = 50;
export const DEFAULT_ACTIVE_ID = 'demo_punctuation_gap';
const BUILT_IN_IDS = new Set(['demo_punctuation_gap', 'none']);
const RULE_TYPES = new Set(['split_punctuation', 'fill_gap', 'trim_end_punctuation']);
const MAX_ID = 100;
const MAX_MARKS = 100;

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const isId = (value) => typeof value === 'string' && value !== '' && value.length <= MAX_ID;
const charCount = (text) => Array.from(text).length;

/** What is wrong with one stored rule, or '' when it is a rule of a known type with well-typed parameters. */
function ruleProblem(rule, where) {
  if (!isObject(rule) || !isId(rule.id)) return `${where} needs an id`;
  if (!RULE_TYPES.has(rule.type)) return `${where} has an unknown type`;
  if (typeof rule.enabled !== 'boolean') return `${where} needs enabled true or false`;
  if (rule.marks !== undefined && (typeof rule.marks !== 'string' || charCount(rule.marks) > MAX_MARKS))
    return `${where}: marks must be text of at most ${MAX_MARKS} characters`;
  const number = (key, low, high) => rule[key] === undefined || (typeof rule[key] === 'number' && rule[key] >= low && rule[key] <= high);
  if (!number('minChars', 1, 50)) return `${where}: minChars must be 1..50`;
  if (!number('maxGapSeconds', 0, 10)) return `${where}: maxGapSeconds must be 0..10`;
  if (rule.keepQuotes !== undefined && typeof rule.keepQuotes !== 'boolean') return `${where}: keepQuotes must be true or false`;
  if (rule.scope !== undefined && rule.scope !== 'all' && rule.scope !== 'end') return `${where}: scope must be "all" or "end"`;
  return '';
}

/** What is wrong with a body to store, or '' when it may be stored. */
export function ruleSetsProblem(body) {
  if (!isObject(body) || !Array.isArray(body.sets)) return 'rule sets need {sets: [...], activeId}';
  if (body.activeId !== undefined && !isId(body.activeId)) return 'activeId must be a rule set id';
  if (body.sets.length > MAX_RULE_SETS) return `at most ${MAX_RULE_SETS} rule sets`;
  const ids = new Set();
  for (const [index, set] of body.sets.entries()) {
    const where = `rule set ${index + 1}`;
    if (!isObject(set) || !isId(set.id)) return `${where} needs an id`;
    if (BUILT_IN_IDS.has(set.id) || set.builtIn === true) return `${where} takes a built-in set's place`;
    if (ids.has(set.id)) return `${where} repeats the id ${set.id}`;
    ids.add(set.id);
    if (typeof set.name !== 'string' || set.name.trim() === '' || charCount(set.name) > 60) return `${where} needs a name of 1..60 characters`;
    if (set.description !== undefined && (typeof set.description !== 'string' || charCount(set.description) > 2000))
      return `${where}: description of at most 2000 characters`;
    if (!Array.isArray(set.rules) || set.rules.length > MAX_RULES_PER_SET) return `${where} needs a list of at most ${MAX_RULES_PER_SET} rules`;
    for (const [ruleIndex, rule] of set.rules.entries()) {
      const problem = ruleProblem(rule, `${where}, rule ${ruleIndex + 1}`);
      if (problem) return problem;
    }
  }
  return '';
}

export function transcriptRuleEndpoints({ HttpError, dataRoot }) {
  const file = path.join(dataRoot, RULES_FILE_NAME);

  // The stored sets of the file's text, or null when it is no JSON or not of the stored shape.
  function storedOf(text) {
    let stored;
    try {
      stored = JSON.parse(text);
    } catch {
      return null;
    }
    if (ruleSetsProblem(stored) !== '') return null;
    return { sets: stored.sets, activeId: typeof stored.activeId === 'string' ? stored.activeId : DEFAULT_ACTIVE_ID };
  }

  const fileText = () => {
    try {
      return fs.readFileSync(file, 'utf8');
    } catch {
      return undefined;
    }
  };

  // A missing or unreadable file holds no user sets.
  function read() {
    const text = fileText();
    return (text === undefined ? null : storedOf(text)) ?? { sets: [], activeId: DEFAULT_ACTIVE_ID };
  }

  // A file that cannot be read (damaged, or edited by hand into another shape) is kept beside the
  // new one before it is replaced, so the sets in it are not lost.
  function keepUnreadable() {
    const text = fileText();
    if (text === undefined || storedOf(text) !== null) return;
    fs.copyFileSync(file, `${file}.unreadable-${new Date().toISOString().replace(/[:.]/gu, '-')}`);
  }

  function write(body) {
    const problem = ruleSetsProblem(body);
    if (problem) throw new HttpError(400, problem);
    // Only the stored keys are kept; anything else a page sent is left out.
    const sets = body.sets.map(({ id, name, description, rules }) => ({
      id,
      name,
      builtIn: false,
      ...(description !== undefined ? { description } : {}),
      rules: rules.map(({ id: ruleId, type, enabled, marks, minChars, keepQuotes, maxGapSeconds, scope }) =>
        Object.fromEntries(Object.entries({ id: ruleId, type, enabled, marks, minChars, keepQuotes, maxGapSeconds, scope }).filter(([, value]) => value !== undefined)),
      ),
    }));
    const stored = { sets, activeId: body.activeId ?? DEFAULT_ACTIVE_ID };
    keepUnreadable();
    writeFileAtomically(file, `${JSON.stringify(stored, null, 2)}\n`);
    return { ok: true, ...stored };
  }

  return [
    { method: 'GET', path: SERVICE_ROUTES.settingsTranscriptRules, handle: () => read() },
    { method: 'POST', path: SERVICE_ROUTES.settingsTranscriptRules, bodyLimitBytes: RULES_BODY_LIMIT_BYTES, handle: ({ body }) => write(body) },
  ];
}

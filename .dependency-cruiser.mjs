// The floors of the page code and the arrows allowed between them, checked by the lint kind of
// `make test` (scripts/check-format lint runs `depcruise` with this file).
//
// A floor is a set of folders (or single files, while shared code still sits in a higher folder). A
// file belongs to the floor whose folder is the longest prefix of its path. A floor imports only the
// floors named in its `imports`; a table that lets a floor import itself back, directly or round
// about, is refused when this file loads, so a circle of floors always needs a wrong-way arrow. Type-
// only imports (`import type`, or imports whose every name is a type) leave no code behind and may
// point anywhere. The arrows that still run the wrong way today are listed in `exceptions`, each with
// its reason; the goal is to remove every one of them.

import { existsSync } from 'node:fs';

const floors = [
  {
    name: 'ground',
    about:
      'shared page code: the typed command bridge, key labels and chords, the top-layer modal, storage, the app version and diagnostics, the render service origin, the action dispatcher and argument readers',
    folders: ['pages/ground/', 'editing/ui/actions/dispatcher.tsx'],
    imports: [],
  },
  { name: 'project', about: 'the project model (text style records included) and its panels, the base of the editor', folders: ['project/ui/'], imports: ['ground'] },
  { name: 'titles', about: 'title panels', folders: ['titles/ui/'], imports: ['ground', 'project'] },
  { name: 'pages', about: 'text cards, captions, playback and render preparation', folders: ['pages/ui/'], imports: ['ground', 'project', 'titles'] },
  {
    name: 'titlePanels',
    about: 'title editing panels that draw previews and measure text through the title renderer of the pages floor',
    folders: ['titles/ui/controls/', 'titles/ui/editors/', 'titles/ui/inspector/', 'titles/ui/fonts/', 'titles/ui/factoryStyles/', 'titles/ui/presetLibrary/'],
    imports: ['ground', 'project', 'titles', 'pages'],
  },
  { name: 'preview', about: 'the monitor, frames, overlays and the plan writer', folders: ['preview/ui/'], imports: ['ground', 'project', 'titles', 'pages'] },
  {
    name: 'textStudio',
    about: 'Text Studio: the card editor with its stage (the scene drawn by the monitor floor), tree, timeline and panels',
    folders: ['titles/ui/textStudio/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview'],
  },
  {
    name: 'editing',
    about: 'the timeline, the action registry, the editor session',
    folders: ['editing/ui/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview', 'textStudio'],
  },
  {
    name: 'cardStudio',
    about: "the card studio page an outside panel shows: Text Studio on a small project of its own, made with the editing floor's text clip",
    folders: ['titles/ui/premiereStudio/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview', 'textStudio', 'editing'],
  },
  {
    name: 'camera',
    about: 'camera import',
    folders: ['camera/ui/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview', 'textStudio', 'editing'],
  },
  {
    name: 'update',
    about: 'updates, help and problem reports',
    folders: ['update/ui/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview', 'textStudio', 'editing', 'camera'],
  },
  {
    name: 'roof',
    about: 'the app shell: root, workspace, keys, settings',
    folders: ['app/ui/'],
    imports: ['ground', 'project', 'titles', 'pages', 'titlePanels', 'preview', 'textStudio', 'editing', 'camera', 'update'],
  },
];

// Wrong-way arrows that still run today, each [from file, to file, reason]. The goal is none: move
// the shared part down to the floor that needs it, then drop its line here.
const exceptions = [
  // The project floor reaching up: moving these down would take a redesign, not a move.
  [
    'project/ui/export/formats/highlights.ts',
    'editing/ui/timeline/ops/ranges.ts',
    'highlight shorts ripple-delete what lies between the highlights with the timeline range operations, which rest on the whole timeline edit core',
  ],
  [
    'project/ui/export/renderServiceClient.ts',
    'pages/ui/render/index.ts',
    "the export panel's render client is the pages floor's render service client, which prepares the project with the text card and title models of the pages floor before it sends it",
  ],
  // The preview floor reaching up into the editing floor, also beyond a move.
  [
    'preview/ui/monitor/SessionPreviewMonitor.tsx',
    'editing/ui/timeline/menus/menuServices.ts',
    'the session monitor places source ranges through the source operations that the timeline menu services build over the editor session',
  ],
  [
    'preview/ui/monitor/monitorSession.ts',
    'editing/ui/timeline/menus/menuServices.ts',
    "the monitor session reads the source asset, frame, In/Out and drag from the editor session's source operations, kept by the timeline menu services",
  ],
];

// Tests and lab pages are leaves: nothing imports them, so they close no circle, and a test of a
// low floor may mount the whole editor it runs in.
const leaves = ['\\.test\\.tsx?$', '(^|/)lab/'];

// Pure model code: every model, ops and history folder.
const modelFolders = '(^|/)(model|ops|history)/';

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const pathsOf = (folders) => folders.map((folder) => `^${escape(folder)}`);

function checkTable() {
  const byName = new Map(floors.map((floor) => [floor.name, floor]));
  const below = new Set();
  for (const floor of floors) {
    for (const name of floor.imports) {
      if (!byName.has(name)) throw new Error(`floor ${floor.name} imports an unknown floor ${name}`);
      // Listing floors ground to roof, a floor may only import floors listed before it: no circle.
      if (!below.has(name)) throw new Error(`floor ${floor.name} imports ${name}, which is not below it`);
    }
    below.add(floor.name);
  }
}
checkTable();

// The folders of a floor, less the folders of floors nested inside them (a ground file in editing/ui).
function floorPaths(floor) {
  const nested = floors
    .filter((other) => other !== floor)
    .flatMap((other) => other.folders.filter((folder) => floor.folders.some((mine) => folder.startsWith(mine) && folder !== mine)));
  return { path: pathsOf(floor.folders), ...(nested.length ? { pathNot: pathsOf(nested) } : {}) };
}

// One rule for each arrow the table does not allow. A file with exceptions gets rules of its own
// that leave out its excepted targets.
const exceptionsByFile = new Map();
for (const exception of exceptions) exceptionsByFile.set(exception[0], [...(exceptionsByFile.get(exception[0]) ?? []), exception]);
const floorOf = (file) =>
  floors
    .flatMap((floor) => floor.folders.filter((folder) => file.startsWith(folder)).map((folder) => ({ floor, folder })))
    .sort((a, b) => b.folder.length - a.folder.length)[0]?.floor;
for (const [from, to] of exceptions) {
  if (!floorOf(from) || !floorOf(to)) throw new Error(`exception ${from} -> ${to} names a file outside the floors`);
  // A file that moved or went takes its arrow with it: its line here is left over.
  for (const file of [from, to]) if (!existsSync(file)) console.warn(`floors: the exception ${from} -> ${to} names ${file}, which is gone`);
}

const floorRules = floors.flatMap((floor) => {
  const own = floorPaths(floor);
  const ownExceptions = [...exceptionsByFile.keys()].filter((file) => floorOf(file) === floor);
  return floors
    .filter((other) => other !== floor && !floor.imports.includes(other.name))
    .flatMap((other) => {
      const target = floorPaths(other);
      const rule = (name, from, pathNot) => ({
        name,
        severity: 'error',
        comment: `${floor.name} (${floor.about}) imports ${other.name} (${other.about}) only as types`,
        from,
        to: { ...target, ...(pathNot.length ? { pathNot } : {}), dependencyTypesNot: ['type-only'] },
      });
      return [
        rule(
          `floor-${floor.name}-to-${other.name}`,
          { ...own, pathNot: [...(own.pathNot ?? []), ...leaves, ...ownExceptions.map((file) => `^${escape(file)}$`)] },
          target.pathNot ?? [],
        ),
        ...ownExceptions.map((file) =>
          rule(`floor-${floor.name}-to-${other.name}`, { path: `^${escape(file)}$` }, [
            ...(target.pathNot ?? []),
            ...exceptionsByFile.get(file).map(([, to]) => `^${escape(to)}`),
          ]),
        ),
      ];
    });
});

// A circle between floors always has a wrong-way arrow in it, which the rules above report; this rule
// names the circle too, so the fix is plain. Circles through an excepted file are the exceptions' own.
const exceptionFiles = [...exceptionsByFile.keys()].map((file) => `^${escape(file)}$`);
const circleRules = floors.map((floor) => {
  const own = floorPaths(floor);
  return {
    name: `floor-circle-${floor.name}`,
    severity: 'error',
    comment: `a circle of imports leaves ${floor.name} (${floor.about}) and comes back to it`,
    from: { ...own, pathNot: [...(own.pathNot ?? []), ...leaves] },
    to: { circular: true, via: { pathNot: own.path.join('|') }, viaOnly: { pathNot: exceptionFiles.join('|'), dependencyTypesNot: ['type-only'] } },
  };
});

// Pure model code runs in tests and in the Node stand-ins: no React, nothing of the app shell. The
// same holds for the stores of the state folders, outside their hook files.
const roof = floors.at(-1);
const modelRules = [
  {
    name: 'model-no-react',
    severity: 'error',
    comment: 'model, ops and history code stays free of React: move the React part to a component or hook',
    from: { path: modelFolders },
    to: { path: '^node_modules/(react|react-dom)/' },
  },
  {
    name: 'model-no-roof',
    severity: 'error',
    comment: `model, ops and history code does not depend on the ${roof.name} (${roof.about})`,
    from: { path: modelFolders },
    to: { path: pathsOf(roof.folders) },
  },
  {
    name: 'state-no-react',
    severity: 'error',
    comment: 'a state folder keeps its store free of React: only its hook files (use*.ts) reach React',
    from: { path: '(^|/)state/', pathNot: ['(^|/)state/use[^/]*$', ...leaves] },
    to: { path: '^node_modules/(react|react-dom)/' },
  },
  {
    name: 'project-model-is-the-base',
    severity: 'error',
    comment: 'the project model is the base of the editor: it imports nothing of editing/ or preview/, not even types',
    from: { path: '^project/ui/model/' },
    to: { path: ['^editing/', '^preview/'] },
  },
];

export default {
  forbidden: [...modelRules, ...floorRules, ...circleRules],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^build[^/]*/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] },
  },
};

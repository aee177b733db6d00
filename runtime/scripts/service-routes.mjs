// The routes of the local render service, named once: the service's endpoint tables and the
// pages' clients take their paths from here. A segment starting with ":" stands for one value
// (`routePath` fills it in, percent-encoded). Plain data only: the pages import this module too.

export const SERVICE_ROUTES = Object.freeze({
  // Agent command bus and page diagnostics
  agentStatus: '/agent/status',
  agentAppState: '/agent/app/state',
  agentAppSummary: '/agent/app/summary',
  agentAppEvents: '/agent/app/events',
  agentAppCommands: '/agent/app/commands',
  agentAppRunAndWait: '/agent/app/commands/run-and-wait',
  agentAppCommandAck: '/agent/app/commands/:id/ack',
  agentAppCommandRenew: '/agent/app/commands/:id/renew',
  agentAppCommand: '/agent/app/commands/:id',
  agentProjectImportPaths: '/agent/project/import-paths',
  agentAssetsCheckPaths: '/agent/assets/check-paths',
  agentAssetsFindByName: '/agent/assets/find-by-name',
  agentRenderFull: '/agent/render/full',
  agentRenderRange: '/agent/render/range',
  // AI requests (answered by a service that has AI providers)
  aiPlan: '/agent/ai/plan',
  aiProviders: '/agent/ai/providers',
  aiProvidersOpen: '/agent/ai/providers/open',
  aiDocsOpen: '/agent/ai/hermes-docs/open',
  aiAutoTag: '/agent/ai/auto-tag',
  aiTranslate: '/agent/ai/translate',
  aiChat: '/agent/ai/chat',
  // Renders and still frames
  renderStatus: '/render/status',
  renderFull: '/render/full',
  renderRange: '/render/range',
  renderSelected: '/render/selected',
  renderStill: '/render/still',
  renderJobs: '/render/jobs',
  renderJob: '/render/jobs/:id',
  renderJobCancel: '/render/jobs/:id/cancel',
  renderJobRetry: '/render/jobs/:id/retry',
  exportManifest: '/remotion/manifest',
  // Local media
  media: '/media',
  mediaProbe: '/media/probe',
  mediaPersonMatte: '/media/person-matte',
  mediaPersonMatteJob: '/media/person-matte/:id',
  mediaAudioSync: '/media/audio-sync',
  mediaTtsVoices: '/media/tts/voices',
  mediaTts: '/media/tts',
  mediaReverse: '/media/reverse',
  mediaSceneCuts: '/media/scene-cuts',
  audioEnvelope: '/audio/envelope',
  effectLuts: '/effects/luts',
  effectLutsImport: '/effects/luts/import',
  // Exec plug-in effects rendered ahead of time
  pluginPreviewSync: '/plugin-preview-cache/sync',
  pluginPreviewStatus: '/plugin-preview-cache/status',
  // Storage locations and downloadable resources
  storageLocations: '/storage/locations',
  storageLocationsSet: '/storage/locations/set',
  storageClearCache: '/storage/locations/clear-cache',
  storageTempClean: '/storage/temp/clean',
  storageReveal: '/storage/reveal',
  resources: '/resources',
  resourceAction: '/resources/:id/:action',
  // Object library
  objectLibrary: '/object-library',
  objectLibraryTextStyles: '/object-library/api/text-styles',
  objectLibraryTextStylesReplace: '/object-library/api/text-styles/replace',
  // Sound processing, beats and video enhance
  audioStudioProcess: '/audio-studio/process',
  audioStudioCheck: '/audio-studio/check',
  audioStudioJob: '/audio-studio/jobs/:id',
  audioStudioJobCancel: '/audio-studio/jobs/:id/cancel',
  beatDetection: '/beat-detection',
  enhanceProbe: '/enhance/probe',
  enhanceStart: '/enhance/start',
  enhanceJob: '/enhance/jobs/:id',
  enhanceJobCancel: '/enhance/jobs/:id/cancel',
  // Cached text cards
  textCardCacheSync: '/text-card-cache/sync',
  textCardCacheStatus: '/text-card-cache/status',
  // Built-in text sounds of titles as files
  textSoundsEnsure: '/text-sounds/ensure',
  // Transcription of an asset into subtitles
  transcribe: '/transcribe',
  transcribeJob: '/transcribe/jobs/:id',
  transcribeJobApplication: '/transcribe/jobs/:id/application',
  // The user's caption rule sets, and Simplified to Traditional Chinese through OpenCC
  settingsTranscriptRules: '/settings/transcript-rules',
  textConvert: '/text/convert',
  // Timelines handed to Premiere Pro and After Effects
  premiereSyncStatus: '/premiere/sync/status',
  premiereSyncPlan: '/premiere/sync/plan',
  premiereSyncResult: '/premiere/sync/result/:revision',
  afterEffectsSync: '/after-effects/sync',
});

/** The port of the pages' development server (on 127.0.0.1), whose pages the service accepts. */
export const DEV_SERVER_PORT = 5173;

/** The query parameter that carries the per-launch secret on URLs that media elements load. */
export const SERVICE_TOKEN_PARAM = 'token';

/** `route` with each ":name" segment replaced by `params[name]`, percent-encoded. */
export function routePath(route, params = {}) {
  return route
    .split('/')
    .map((segment) => {
      if (!segment.startsWith(':')) return segment;
      const value = params[segment.slice(1)];
      if (value === undefined) throw new Error(`route ${route} needs ${segment.slice(1)}`);
      return encodeURIComponent(String(value));
    })
    .join('/');
}

// The page's file, service and planner calls for the agent command executor: the core's project
// commands, the local service's import, asset lookups, planner and render jobs, and the core's
// native plug-in folders.
import { agentBridge } from '../../../pages/ground/bridge/agentBridge.ts';
import { autosaveProjectFile, loadProjectFilePath, recordRecentProjectFile, saveProjectFilePath } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import {
  listNativeEffectPlugins,
  listTransitionPlugins,
  validateNativeEffectPlugin,
  validateTransitionPlugin,
} from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { cancelRenderJob, renderFull, renderRange, renderSelectedClip, renderStatus, retryRenderJob, type RenderFormat } from '../../../pages/ui/render/index.ts';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import type { JsonRecord } from '../../../project/ui/model/records.ts';
import type { EditPlan } from '../ai/model/editPlans.ts';
import { planFromProjectOffline } from '../ai/model/offlinePlanner.ts';
import type { AgentExecutorServices } from './commandExecutor.ts';

const asRecord = (value: unknown): JsonRecord => value as JsonRecord;
const formatOf = (format: string | undefined): RenderFormat | undefined => format as RenderFormat | undefined;

export const pageAgentServices: AgentExecutorServices = {
  loadProjectFile: (path) => loadProjectFilePath(path),
  recordRecentProject: (path) => recordRecentProjectFile(path),
  saveProjectAs: async (project, path) => normalizeProjectDocument(await saveProjectFilePath({ project, path })),
  autosaveProject: (project) => autosaveProjectFile(project),
  importMediaPaths: (request) => agentBridge.importAgentProjectPaths(request),
  checkAssetPaths: (paths) => agentBridge.checkAssetPaths(paths),
  findAssetsByName: (folder, names) => agentBridge.findAssetsByName(folder, names),
  async requestAiPlan({ project, prompt, selectedClipId, connection }) {
    const chosen = asRecord(connection);
    // The "mock" provider is the offline rule planner: nothing is sent anywhere.
    if (chosen.providerId === 'mock') {
      return { plan: planFromProjectOffline(project, prompt, project.clips.find((clip) => clip.id === selectedClipId) ?? null) };
    }
    const reply = await agentBridge.requestAiPlan({
      providerId: typeof chosen.providerId === 'string' ? chosen.providerId : 'hermes',
      model: chosen.model,
      endpoint: chosen.endpoint,
      project,
      prompt,
      selectedClipId,
    });
    return { plan: reply.plan as unknown as EditPlan };
  },
  render: {
    renderFull: async (project, format, options) => asRecord(await renderFull(project, formatOf(format), options)),
    renderSelected: async (project, clipId, outputPath) => asRecord(await renderSelectedClip(project, clipId, outputPath)),
    renderRange: async (project, inFrame, outFrame, format, options) => asRecord(await renderRange(project, inFrame, outFrame, formatOf(format), options)),
    cancel: async (jobId) => asRecord(await cancelRenderJob(jobId)),
    retry: async (project, job) => asRecord(await retryRenderJob(project, job)),
    outputRoot: async () => (await renderStatus()).outputRoot,
    listTransitionPlugins: (reload) => listTransitionPlugins(reload),
    validateTransitionPlugin: (folder) => validateTransitionPlugin(folder),
    listEffectPlugins: (reload) => listNativeEffectPlugins(reload),
    validateEffectPlugin: (folder) => validateNativeEffectPlugin(folder),
  },
};

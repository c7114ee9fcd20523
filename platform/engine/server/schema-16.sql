-- The server's schema, sixteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- A project's workflow, set from the program

-- A project's queues (the stages its work passes through, in order) could only be set with SQL typed into psql. A
-- set-up user or an administrator now sets them from the project's workflow page, through this function alone: the
-- stages in their order, the exceptions stage among them, each a stage the server knows, none twice. A stage left out
-- of the workflow must hold no open task (the error names the stage and how many wait there); the finished tasks it
-- still names are kept, under the exceptions stage, which no workflow goes without. Every station's queue lists read
-- the change at their next reading: the queues' change counter is raised for them.
CREATE FUNCTION public.qv_set_project_workflow(p_project bigint, p_stages integer[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  known CONSTANT integer[] := ARRAY[200, 300, 400, 500, 600, 700, 800, 1000];
  stage_count integer := coalesce(cardinality(p_stages), 0);
  left_out integer;
  open_count bigint;
BEGIN
  PERFORM qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  -- The project's row is held for the change: two set-up users applying at once do it one after the other.
  PERFORM 1 FROM qv_projects WHERE id = p_project FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'project % does not exist', p_project USING ERRCODE = '22023';
  END IF;
  IF stage_count = 0 OR stage_count > cardinality(known) OR array_position(p_stages, NULL) IS NOT NULL
     OR NOT p_stages <@ known OR (SELECT count(DISTINCT s) FROM unnest(p_stages) s) <> stage_count
     OR NOT 1000 = ANY (p_stages) THEN
    RAISE EXCEPTION 'not a workflow: %', p_stages USING ERRCODE = '22023',
      DETAIL = 'the stages of a workflow are known stages, each once, the exceptions among them';
  END IF;
  -- Open tasks keep their stage: a stage that holds one stays in the workflow.
  SELECT q.stage, count(t.id) INTO left_out, open_count
    FROM qv_queues q JOIN qv_tasks t ON t.project_id = q.project_id AND t.stage = q.stage AND t.finished_at IS NULL
    WHERE q.project_id = p_project AND NOT q.stage = ANY (p_stages)
    GROUP BY q.stage ORDER BY q.stage LIMIT 1;
  IF left_out IS NOT NULL THEN
    RAISE EXCEPTION 'stage % of project % holds % open tasks', left_out, p_project, open_count
      USING ERRCODE = 'QVW01', DETAIL = left_out::text || ',' || open_count::text;
  END IF;
  INSERT INTO qv_queues (project_id, stage, position)
    SELECT p_project, s.stage, s.position FROM unnest(p_stages) WITH ORDINALITY AS s (stage, position)
    ON CONFLICT (project_id, stage) DO UPDATE SET position = EXCLUDED.position;
  UPDATE qv_tasks t SET stage = 1000
    WHERE t.project_id = p_project AND t.finished_at IS NOT NULL AND NOT t.stage = ANY (p_stages);
  DELETE FROM qv_queues q WHERE q.project_id = p_project AND NOT q.stage = ANY (p_stages);
  INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
    VALUES (p_project, 1000, 0, 0, 0, 0, 1);
END $$;

ALTER FUNCTION public.qv_set_project_workflow(bigint, integer[]) OWNER TO qv_owner;
ALTER FUNCTION public.qv_set_project_workflow(bigint, integer[]) SET lock_timeout = '30s';
ALTER FUNCTION public.qv_set_project_workflow(bigint, integer[]) SET statement_timeout = '60s';
REVOKE ALL ON FUNCTION public.qv_set_project_workflow(bigint, integer[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_set_project_workflow(bigint, integer[]) TO qv_setup, qv_administrator;

-- The server's schema, twenty-first step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and
-- locks stay.

SET search_path = public;

-- ---- A page's results in one statement

-- A page's results went to the server as some forty statements, each its own round trip, in one transaction: the
-- hold of its batch, the ticket kept, the page's analysis, each field value deleted and inserted row by row, the
-- document's and its pages' character counts, the page's change stamp. A worker's core waited for them, and the server
-- spent as much on the statements' handling as on the rows. They now go as one call: the station reads the document's
-- values and pages first (one statement, which the counts are made from), then hands this function everything the page
-- changes, which writes it in the one transaction of its statement. The function runs as its caller (SECURITY
-- INVOKER): every row it writes passes the caller's own rights and the content row rules (the caller's live ticket
-- and its task or lock over the batch, nobody else's), as the same statements sent one by one would. It gives the
-- caller nothing it could not do statement by statement; the server's own checks (the fence over the station's
-- locks, the hold of the batch) are the functions the station calls otherwise.
--
-- p_fence_*: the station's locks (ticket, kind, object), fenced first (qv_fence); empty: none.
-- p_ticket, p_station: the ticket the batch is held under for the write (qv_hold_for_write); null: none needed.
-- p_template, p_template_version, p_template_by_analysis: the definition the document is bound to; null: unchanged.
-- p_transform: where the page lies on its page template; null: unchanged.
-- p_analysed and p_section, p_page_template, p_registration: the page's analysis.
-- p_gone_fields, p_gone_instances: the values the reading replaces (null: no reading); p_fields … p_variants: the
-- values written in their place; p_recognized, p_uncertain: the document's counts then; p_pages, p_page_recognized,
-- p_page_uncertain: its pages' counts (a page changed only where a count changes).
-- p_mark_analyzed, p_mark_recognized: the page is the last of its document a run handled, which is marked so.
-- Answers the page's new change stamp; null, and nothing written, when the page is not the document's (any more).
CREATE FUNCTION public.qv_store_page_results(
  p_project bigint, p_fence_tickets bigint[], p_fence_kinds "char"[], p_fence_objects bigint[], p_ticket bigint,
  p_station text, p_document bigint, p_page bigint, p_template bigint, p_template_version integer,
  p_template_by_analysis integer, p_transform text, p_analysed boolean, p_section bigint, p_page_template bigint,
  p_registration bytea, p_gone_fields bigint[], p_gone_instances bigint[], p_fields bigint[], p_instances bigint[],
  p_texts text[], p_types integer[], p_valid integer[], p_confidence bytea[], p_chars bytea[], p_variants bytea[],
  p_recognized integer, p_uncertain integer, p_pages bigint[], p_page_recognized integer[],
  p_page_uncertain integer[], p_mark_analyzed boolean, p_mark_recognized boolean)
RETURNS bigint LANGUAGE plpgsql SECURITY INVOKER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  -- Made from the project's key, never from a name.
  s constant text := 'qv_project_' || p_project;
  held bigint[] := '{}';
  stamp bigint;
  values_given integer := coalesce(cardinality(p_fields), 0);
  own integer;
BEGIN
  IF p_project IS NULL OR p_document IS NULL OR p_page IS NULL
     OR coalesce(cardinality(p_gone_fields), 0) <> coalesce(cardinality(p_gone_instances), 0)
     OR values_given <> coalesce(cardinality(p_instances), 0) OR values_given <> coalesce(cardinality(p_texts), 0)
     OR values_given <> coalesce(cardinality(p_types), 0) OR values_given <> coalesce(cardinality(p_valid), 0)
     OR values_given <> coalesce(cardinality(p_confidence), 0) OR values_given <> coalesce(cardinality(p_chars), 0)
     OR values_given <> coalesce(cardinality(p_variants), 0)
     OR coalesce(cardinality(p_pages), 0) <> coalesce(cardinality(p_page_recognized), 0)
     OR coalesce(cardinality(p_pages), 0) <> coalesce(cardinality(p_page_uncertain), 0) THEN
    RAISE EXCEPTION 'not the results of a page' USING ERRCODE = '22023';
  END IF;
  IF coalesce(cardinality(p_fence_tickets), 0) > 0 THEN
    PERFORM public.qv_fence(p_project, p_fence_tickets, p_fence_kinds, p_fence_objects);
  END IF;
  IF p_ticket IS NOT NULL THEN
    held := public.qv_hold_for_write(p_ticket, p_project, ARRAY['d']::"char"[], ARRAY[p_document], p_station);
  END IF;
  -- A page deleted or moved to another document meanwhile (by another station) takes nothing.
  EXECUTE format('SELECT 1 FROM %I.qv_pages WHERE id = $1 AND document_id = $2', s) INTO stamp USING p_page, p_document;
  IF stamp IS NULL THEN
    IF cardinality(held) > 0 THEN
      PERFORM public.qv_release_for_write(p_ticket, p_project, held);
    END IF;
    RETURN NULL;
  END IF;
  IF p_transform IS NOT NULL THEN
    EXECUTE format('DELETE FROM %I.qv_page_registrations WHERE page_id = $1', s) USING p_page;
    EXECUTE format('INSERT INTO %I.qv_page_registrations (page_id, transform) VALUES ($1, $2)', s)
      USING p_page, p_transform;
  END IF;
  IF p_gone_fields IS NOT NULL THEN
    EXECUTE format('DELETE FROM %I.qv_field_values v USING unnest($2, $3) AS g(field_id, instance_id) '
                   'WHERE v.document_id = $1 AND v.field_id = g.field_id AND v.instance_id = g.instance_id', s)
      USING p_document, p_gone_fields, p_gone_instances;
    IF values_given > 0 THEN
      EXECUTE format('INSERT INTO %I.qv_field_values (document_id, field_id, instance_id, text, value_type, valid, '
                     'confidence, chars, variants) SELECT $1, n.* FROM unnest($2, $3, $4, $5, $6, $7, $8, $9) AS n',
                     s)
        USING p_document, p_fields, p_instances, p_texts, p_types, p_valid, p_confidence, p_chars, p_variants;
    END IF;
    -- The document's other pages whose counts change (the page itself takes its own with its change below).
    IF cardinality(p_pages) > 1 THEN
      EXECUTE format('UPDATE %I.qv_pages g SET recognized_chars = c.recognized, uncertain_chars = c.uncertain, '
                     'verify_chars = c.uncertain, change_stamp = g.change_stamp + 1 '
                     'FROM unnest($1, $2, $3) AS c(id, recognized, uncertain) '
                     'WHERE g.id = c.id AND g.id <> $5 AND g.document_id = $4 AND (g.recognized_chars <> c.recognized '
                     'OR g.uncertain_chars <> c.uncertain OR g.verify_chars <> c.uncertain)', s)
        USING p_pages, p_page_recognized, p_page_uncertain, p_document, p_page;
    END IF;
  END IF;
  -- The document's binding, counts and marks as one change of its row, and the page's analysis, counts and change
  -- stamp as one of its: each row passes the row rules once.
  IF p_template IS NOT NULL OR p_gone_fields IS NOT NULL OR p_mark_analyzed OR p_mark_recognized THEN
    EXECUTE format('UPDATE %I.qv_documents SET template_id = coalesce($1, template_id), '
                   'template_version = CASE WHEN $1 IS NULL THEN template_version ELSE $2 END, '
                   'template_by_analysis = CASE WHEN $1 IS NULL THEN template_by_analysis ELSE $3 END, '
                   'recognized_chars = CASE WHEN $4 THEN $5 ELSE recognized_chars END, '
                   'uncertain_chars = CASE WHEN $4 THEN $6 ELSE uncertain_chars END, '
                   'verify_chars = CASE WHEN $4 THEN $6 ELSE verify_chars END, '
                   'is_analyzed = CASE WHEN $7 THEN 1 ELSE is_analyzed END, '
                   'is_recognized = CASE WHEN $8 THEN 1 ELSE is_recognized END WHERE id = $9', s)
      USING p_template, p_template_version, p_template_by_analysis, p_gone_fields IS NOT NULL, p_recognized,
            p_uncertain, p_mark_analyzed, p_mark_recognized, p_document;
  END IF;
  own := array_position(p_pages, p_page);
  -- The registration is kept with the image it was found on: a page given another image is placed afresh.
  EXECUTE format('UPDATE %I.qv_pages SET section_id = CASE WHEN $1 THEN $2 ELSE section_id END, '
                 'page_template_id = CASE WHEN $1 THEN $3 ELSE page_template_id END, '
                 'registration = CASE WHEN $1 THEN $4 ELSE registration END, '
                 'registration_image_id = CASE WHEN NOT $1 THEN registration_image_id '
                 'WHEN $4 IS NOT NULL THEN image_id ELSE 0 END, '
                 'recognized_chars = coalesce($5, recognized_chars), uncertain_chars = coalesce($6, uncertain_chars), '
                 'verify_chars = coalesce($6, verify_chars), change_stamp = change_stamp + 1 '
                 'WHERE id = $7 RETURNING change_stamp', s)
    INTO stamp
    USING p_analysed, p_section, p_page_template, p_registration, p_page_recognized[own], p_page_uncertain[own],
          p_page;
  -- The page is there (above), and the row rules let its change pass by: the caller may not write it, and nothing of
  -- the call stays. (Statement by statement an update the row rules refuse changes no row and says nothing.)
  IF stamp IS NULL THEN
    RAISE EXCEPTION 'permission denied: % may not write page % of project %', session_user, p_page, p_project
      USING ERRCODE = '42501';
  END IF;
  IF cardinality(held) > 0 THEN
    PERFORM public.qv_release_for_write(p_ticket, p_project, held);
  END IF;
  RETURN stamp;
END $$;
ALTER FUNCTION public.qv_store_page_results(
  bigint, bigint[], "char"[], bigint[], bigint, text, bigint, bigint, bigint, integer, integer, text, boolean, bigint,
  bigint, bytea, bigint[], bigint[], bigint[], bigint[], text[], integer[], integer[], bytea[], bytea[], bytea[],
  integer, integer, bigint[], integer[], integer[], boolean, boolean) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_store_page_results(
  bigint, bigint[], "char"[], bigint[], bigint, text, bigint, bigint, bigint, integer, integer, text, boolean, bigint,
  bigint, bytea, bigint[], bigint[], bigint[], bigint[], text[], integer[], integer[], bytea[], bytea[], bytea[],
  integer, integer, bigint[], integer[], integer[], boolean, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_store_page_results(
  bigint, bigint[], "char"[], bigint[], bigint, text, bigint, bigint, bigint, integer, integer, text, boolean, bigint,
  bigint, bytea, bigint[], bigint[], bigint[], bigint[], text[], integer[], integer[], bytea[], bytea[], bytea[],
  integer, integer, bigint[], integer[], integer[], boolean, boolean)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_worker;

-- Program functions run under their own settings (the new one above has none yet).
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'
             AND p.proowner IN ('qv_owner'::regrole, 'qv_project_owner'::regrole, 'qv_user_admin'::regrole,
                                'qv_signaller'::regrole)
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'statement\_timeout=%') LOOP
    EXECUTE format('ALTER FUNCTION %s SET lock_timeout = %L', f, '30s');
    EXECUTE format('ALTER FUNCTION %s SET statement_timeout = %L', f, '60s');
  END LOOP;
END $$;

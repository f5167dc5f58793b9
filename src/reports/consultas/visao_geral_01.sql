select 'Nota Fiscal' as FORMAPAG,sum(MONTANTE) as PARCIAL,
(((select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5)) and ((length(STATUS_PROC_NFE) > 0)or(length(CFE_STATUS_PROC_NF) > 0))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 group by AGRUPADA)/(select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0)) * 100) as PORCENTAGEM,
(select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0) as TOTAL from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5)) and ((length(STATUS_PROC_NFE) > 0)or(length(CFE_STATUS_PROC_NF) > 0))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 group by AGRUPADA
union all
select 'Orçamento' as FORMAPAG,sum(MONTANTE) as PARCIAL,
(((select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5)) and ((length(STATUS_PROC_NFE) = 0)and(length(CFE_STATUS_PROC_NF) = 0))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 group by AGRUPADA)/(select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0)) * 100) as PORCENTAGEM,
(select sum(MONTANTE) from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0) as TOTAL from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)
or(VENDATIPO = 9)or(VENDATIPO = 5)) and ((length(STATUS_PROC_NFE) = 0)and(length(CFE_STATUS_PROC_NF) = 0))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 group by AGRUPADA
order by PARCIAL desc